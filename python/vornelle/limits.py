"""The most memory the package allocates for one result on its own: a song's samples, a grid
of sounds without ``out=``. Past it a call is refused before it allocates anything."""

# 4 GiB: a song of four hours at 44100 Hz (2.5 GB) fits; a grid past it goes into out=.
MEMORY_LIMIT = 4 * 2**30


def gib(size: int) -> str:
    """A size in bytes as GiB for messages ("4.0 GiB")."""
    return f"{size / 2**30:.1f} GiB"


def new_float32(shape: tuple[int, ...]) -> "numpy.ndarray":
    """A new float32 array for a large result, in fresh pages the kernel may back with huge
    pages: first touching 2 MiB pages costs a quarter of the time 4 KiB ones do, which for a
    grid of short sounds is as much as rendering them. Its memory goes with the array."""
    import mmap

    import numpy

    size = int(numpy.prod(shape, dtype=numpy.int64)) * 4
    if size < _HUGE_PAGE:
        return numpy.empty(shape, dtype=numpy.float32)
    pages = mmap.mmap(-1, size)
    if hasattr(mmap, "MADV_HUGEPAGE"):
        pages.madvise(mmap.MADV_HUGEPAGE)
    return numpy.frombuffer(pages, dtype=numpy.float32).reshape(shape)


_HUGE_PAGE = 2 * 2**20
