"""The most memory the package allocates for one result on its own: a song's samples, a grid
of sounds without ``out=``. Past it a call is refused before it allocates anything."""

# 4 GiB: a song of four hours at 44100 Hz (2.5 GB) fits; a grid past it goes into out=.
MEMORY_LIMIT = 4 * 2**30


def gib(size: int) -> str:
    """A size in bytes as GiB for messages ("4.0 GiB")."""
    return f"{size / 2**30:.1f} GiB"
