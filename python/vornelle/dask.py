"""Songs and grids of sounds rendered to files as Dask tasks, on one machine's processes or a
cluster's: each task takes paths and settings and returns paths and counts, never audio.

    from dask.distributed import Client
    import vornelle.dask
    client = Client("tcp://scheduler:8786")       # or Client() for a local cluster
    results = vornelle.dask.render_songs(["a.mid", "album/"], "out/", client=client, rate=48000)

Songs are written as the renderer's batch mode writes them (``vornelle-render SONGS
--output-dir FOLDER --gain 0 --format wavfloat``): FOLDER/NAME.wav for each song NAME.mid, a
folder standing for the songs in it, under a hidden temporary name in the folder renamed into
place once complete. Every worker needs the package and its library, and must reach the songs
and the folder under the same paths.
"""

from __future__ import annotations

import os
import stat
import tempfile
import threading
from typing import Any, Iterable, Mapping, Sequence

import dask
import numpy as np

from .errors import ArgumentError, VornelleError
from .song import BLOCK_FRAMES, Song, channel_mask, check_ranges, song_settings
from .sounds import DEFAULT_HOLD, DEFAULT_NOTE, DEFAULT_SECONDS, DEFAULT_VELOCITY, plan, sounds
from .synth import DEFAULT_RATE
from .wav import FloatWavWriter

SONG_ENDINGS = (".mid", ".midi", ".smf", ".rmi")
OUTPUT_ENDING = ".wav"
TEMP_PREFIX = ".vornelle-"
SETTINGS_NAME = "settings.npy"
CHUNK_NAME = "sounds-{:05d}.npy"
DEFAULT_CHUNK_ROWS = 256
# Songs one task renders in a row: a task of a few songs outweighs the scheduler's milliseconds
# per task, and a batch of a few hundred still spreads over many workers.
DEFAULT_SONGS_PER_TASK = 4

_umask_lock = threading.Lock()
_umask: int | None = None


def _process_umask() -> int:
    """The umask, read once: reading it means setting it, which other threads must not see."""
    global _umask
    with _umask_lock:
        if _umask is None:
            _umask = os.umask(0)
            os.umask(_umask)
    return _umask


def is_song_name(path: str) -> bool:
    """Whether a file name is a song's: .mid, .midi, .smf or .rmi, in any case."""
    return path.lower().endswith(SONG_ENDINGS)


def _stem(path: str) -> str:
    name = os.path.basename(path)
    dot = name.rfind(".")
    return name if dot <= 0 else name[:dot]


def _songs_in(folder: str) -> list[str]:
    found = sorted(
        entry.path
        for entry in os.scandir(folder)
        if not entry.name.startswith(".") and is_song_name(entry.name) and entry.is_file()
    )
    if not found:
        raise ArgumentError(f"{folder}: no songs in the folder (.mid, .midi, .smf or .rmi files)")
    return found


def _not_a_file(path: str) -> str:
    """Why a new file may not replace what is at ``path``, or "" when it may."""
    try:
        mode = os.stat(path).st_mode
    except FileNotFoundError:
        return ""
    if stat.S_ISREG(mode):
        return ""
    return "is a directory" if stat.S_ISDIR(mode) else "is not a regular file"


def _identity(path: str) -> tuple[int, int] | None:
    try:
        st = os.stat(path)
    except OSError:
        return None
    return (st.st_dev, st.st_ino)


def plan_songs(
    songs: Iterable[str | os.PathLike], folder: str | os.PathLike
) -> list[tuple[str, str]]:
    """Each song (a folder standing for the songs in it, by name) with its output in
    ``folder``, checked as the renderer checks a batch: no output replaces a song, no two songs
    share an output, nothing but a regular file is replaced. ArgumentError names the problem."""
    if isinstance(songs, (str, bytes, os.PathLike)):
        raise TypeError("songs must be a list of paths")
    inputs: list[str] = []
    for song in songs:
        path = os.fspath(song)
        inputs.extend(_songs_in(path) if os.path.isdir(path) else [path])
    folder = os.fspath(folder)
    if os.path.exists(folder) and not os.path.isdir(folder):
        raise ArgumentError(f"{folder}: not a folder")
    plan = [(song, os.path.join(folder, _stem(song) + OUTPUT_ENDING)) for song in inputs]
    song_at = {key: song for song, _ in plan if (key := _identity(song)) is not None}
    output_of: dict[str, str] = {}
    for song, output in plan:
        problem = _not_a_file(output)
        if problem:
            raise ArgumentError(f"cannot write {output}: it {problem}")
        key = _identity(output)
        if key in song_at:
            raise ArgumentError(f"{output}: it would replace the song {song_at[key]}")
        name = os.path.normpath(output)
        if name in output_of:
            raise ArgumentError(
                f"{output}: {output_of[name]} and {song} would both be written to it (rename one)"
            )
        output_of[name] = song
    return plan


def _replace(temp: str, final: str) -> None:
    """The finished temporary file onto ``final`` (a symlink's target), with the replaced
    file's permissions or a new file's."""
    target = os.path.realpath(final) if os.path.islink(final) else final
    problem = _not_a_file(target)
    if problem:
        raise OSError(f"cannot write {final}: it {problem}")
    try:
        mode = stat.S_IMODE(os.stat(target).st_mode)
    except FileNotFoundError:
        mode = 0o666 & ~_process_umask()
    os.chmod(temp, mode)
    os.replace(temp, target)


class _Output:
    """A file written under a hidden temporary name in the final one's folder, renamed into
    place by :meth:`commit`, removed if the work fails."""

    def __init__(self, final: str) -> None:
        self.final = final
        folder = os.path.dirname(os.path.realpath(final) if os.path.islink(final) else final)
        fd, self.temp = tempfile.mkstemp(prefix=TEMP_PREFIX, dir=folder or ".")
        self.file = os.fdopen(fd, "w+b")

    def commit(self) -> None:
        self.file.flush()
        os.fsync(self.file.fileno())
        self.file.close()
        _replace(self.temp, self.final)
        self.temp = ""

    def discard(self) -> None:
        if not self.file.closed:
            self.file.close()
        if self.temp:
            os.unlink(self.temp)
            self.temp = ""


def _save(path: str, array: np.ndarray) -> None:
    """An array as a .npy file, renamed into place once complete."""
    out = _Output(path)
    try:
        np.save(out.file, array)
        out.commit()
    finally:
        out.discard()


def _computed(tasks: list[Any], client: Any) -> list[Any]:
    """The tasks' results in their order, on ``client`` or Dask's current scheduler."""
    if client is not None:
        return list(client.gather(client.compute(tasks)))
    return list(dask.compute(*tasks))


def render_song_file(
    song: str, output: str, channels: Iterable[int] | None = None, **settings: Any
) -> dict[str, Any]:
    """One song into a float WAV at ``output`` (the task's body; any process may run it).
    Returns the paths and counts; a song that fails gives its ``problem`` and no file."""
    result: dict[str, Any] = {"input": song, "output": None, "problem": ""}
    try:
        s = Song(song, channels=channels)
        # One buffer for every block: Dask's workers give freed memory back to the system at
        # once, so a new block each time would cost fresh pages.
        buffer = np.empty(BLOCK_FRAMES, dtype=np.float32)
        blocks = s.blocks(buffer=buffer, **settings)
        first = next(blocks, None)  # the song opened and its settings taken before any file
        out = _Output(output)
        try:
            writer = FloatWavWriter(out.file, s.settings(**settings).rate)
            if first is not None:
                writer.write(first)
            for block in blocks:
                writer.write(block)
            if not writer.peak > 0.0:
                raise VornelleError("silent: its notes make no sound; nothing written")
            writer.finish()
            out.commit()
        finally:
            out.discard()
    except (VornelleError, ValueError, OSError) as e:
        result["problem"] = f"{song}: {e}"
        return result
    counts = s.counts
    assert counts is not None
    result.update(
        output=output,
        frames=counts.frames,
        seconds=counts.seconds,
        peak=writer.peak,
        **{k: v for k, v in vars(counts).items() if k not in ("frames", "rate")},
    )
    return result


def render_song_files(
    plan: Sequence[tuple[str, str]], channels: Iterable[int] | None = None, **settings: Any
) -> list[dict[str, Any]]:
    """Several (song, output) pairs one after the other, in one task: their results."""
    return [render_song_file(song, output, channels, **settings) for song, output in plan]


def song_tasks(
    songs: Iterable[str | os.PathLike],
    folder: str | os.PathLike,
    *,
    channels: Iterable[int] | None = None,
    songs_per_task: int = DEFAULT_SONGS_PER_TASK,
    **settings: Any,
) -> list[Any]:
    """``dask.delayed`` tasks of ``songs_per_task`` songs each, in the songs' order, each giving
    a list of its songs' results; planned and checked here (the folder made). Compute them on
    any scheduler. Settings as :meth:`vornelle.Song.render` takes them."""
    if not isinstance(songs_per_task, int) or isinstance(songs_per_task, bool):
        raise TypeError("songs_per_task must be an integer")
    if songs_per_task < 1:
        raise ArgumentError(f"songs_per_task {songs_per_task} is below 1")
    channel_list = None if channels is None else list(channels)
    # Settings a song could not play with are refused here, not once per song.
    check_ranges(song_settings(channel_mask(channel_list), **settings))
    plan = plan_songs(songs, folder)
    os.makedirs(os.fspath(folder), exist_ok=True)
    task = dask.delayed(render_song_files, pure=False)
    return [
        task(plan[first : first + songs_per_task], channel_list, **settings)
        for first in range(0, len(plan), songs_per_task)
    ]


def render_songs(
    songs: Iterable[str | os.PathLike],
    folder: str | os.PathLike,
    *,
    client: Any = None,
    channels: Iterable[int] | None = None,
    songs_per_task: int = DEFAULT_SONGS_PER_TASK,
    **settings: Any,
) -> list[dict[str, Any]]:
    """Renders the songs into ``folder`` as Dask tasks and returns each one's result dict
    (input, output, frames, seconds, played, skipped, stolen, left_out_notes, ..., problem) in
    the songs' order. ``client``: a ``distributed.Client`` (``Client("tcp://host:8786")``);
    without one, Dask's current scheduler."""
    tasks = song_tasks(songs, folder, channels=channels, songs_per_task=songs_per_task, **settings)
    return [result for group in _computed(tasks, client) for result in group]


def render_grid_chunk(
    rows: Sequence[Mapping[str, int]], path: str, first_row: int, **options: Any
) -> dict[str, Any]:
    """Rows of a grid into one .npy file of shape (rows, frames) (the task's body)."""
    audio, _ = sounds(list(rows), workers=options.pop("workers", 1), **options)
    _save(path, audio)
    return {"path": path, "first_row": first_row, "rows": len(rows), "frames": audio.shape[1]}


def grid_tasks(
    settings_grid: Mapping[str, Iterable[int]] | Sequence[Mapping[str, int]],
    folder: str | os.PathLike,
    *,
    chunk_rows: int = DEFAULT_CHUNK_ROWS,
    note: int = DEFAULT_NOTE,
    velocity: int = DEFAULT_VELOCITY,
    hold: float = DEFAULT_HOLD,
    seconds: float = DEFAULT_SECONDS,
    rate: int = DEFAULT_RATE,
    workers: int = 1,
) -> tuple[str, list[Any]]:
    """The grid's settings written to FOLDER/settings.npy (a structured array, one row per
    sound) and one task per ``chunk_rows`` rows writing FOLDER/sounds-NNNNN.npy; each row is
    the same sound :func:`vornelle.sounds` gives for it. Returns the settings' path and the
    tasks."""
    if not isinstance(chunk_rows, int) or isinstance(chunk_rows, bool):
        raise TypeError("chunk_rows must be an integer")
    if chunk_rows < 1:
        raise ArgumentError(f"chunk_rows {chunk_rows} is below 1")
    options = dict(
        note=note, velocity=velocity, hold=hold, seconds=seconds, rate=rate, workers=workers
    )
    # Every value checked before any task runs.
    rows, table, _, _ = plan(
        settings_grid, note=note, velocity=velocity, hold=hold, seconds=seconds, rate=rate
    )
    folder = os.fspath(folder)
    os.makedirs(folder, exist_ok=True)
    settings_path = os.path.join(folder, SETTINGS_NAME)
    _save(settings_path, table)
    task = dask.delayed(render_grid_chunk, pure=False)
    tasks = [
        task(
            rows[first : first + chunk_rows],
            os.path.join(folder, CHUNK_NAME.format(k)),
            first,
            **options,
        )
        for k, first in enumerate(range(0, len(rows), chunk_rows))
    ]
    return settings_path, tasks


def render_grid(
    settings_grid: Mapping[str, Iterable[int]] | Sequence[Mapping[str, int]],
    folder: str | os.PathLike,
    *,
    client: Any = None,
    **options: Any,
) -> dict[str, Any]:
    """Renders a grid of one-note sounds into ``folder`` as Dask tasks (see
    :func:`grid_tasks`). Returns ``{"settings": path, "chunks": [{"path", "first_row", "rows",
    "frames"}, ...]}``; ``numpy.load`` reads each file, ``mmap_mode="r"`` without reading it."""
    settings_path, tasks = grid_tasks(settings_grid, folder, **options)
    return {"settings": settings_path, "chunks": _computed(tasks, client)}
