"""Datasets of one-note sounds over a grid of parameter settings: each row one note held, then
released, from a freshly reset synth, so that the same settings always give the same samples
on any number of worker threads."""

from __future__ import annotations

import itertools
import os
from concurrent.futures import ThreadPoolExecutor
from typing import Any, Iterable, Mapping, Sequence

import numpy as np

from . import limits
from ._library import check_int
from .errors import ArgumentError
from .info import param, params
from .synth import DEFAULT_RATE, Synth, writable_float32

# Settings a grid may vary besides the parameters: the note played and its velocity.
NOTE_KEYS = ("note", "velocity")
DEFAULT_NOTE = 60
DEFAULT_VELOCITY = 100
DEFAULT_HOLD = 1.0
DEFAULT_SECONDS = 2.0


def grid_rows(
    grid: Mapping[str, Iterable[int]] | Sequence[Mapping[str, int]]
) -> list[dict[str, int]]:
    """The rows a grid stands for: a mapping of names to values is their product (the last name
    varying fastest), a sequence of mappings is taken row by row."""
    if isinstance(grid, Mapping):
        names = list(grid)
        axes = []
        for name in names:
            values = grid[name]
            if isinstance(values, (str, bytes)) or not isinstance(values, Iterable):
                raise TypeError(f"the grid's {name!r} must be an iterable of values")
            axes.append(list(values))
        return [dict(zip(names, row)) for row in itertools.product(*axes)]
    if isinstance(grid, (str, bytes)) or not isinstance(grid, Iterable):
        raise TypeError(
            f"a settings grid is a dict of value lists or a list of dicts, not {type(grid).__name__}"
        )
    rows = []
    for row in grid:
        if not isinstance(row, Mapping):
            raise TypeError(f"each row of a settings list is a dict, not {type(row).__name__}")
        rows.append(dict(row))
    return rows


def _checked(rows: list[dict[str, int]], note: int, velocity: int) -> tuple[list[str], np.ndarray]:
    """The names in the rows' order and a structured array of every row, each value checked."""
    names: list[str] = []
    for row in rows:
        for name in row:
            if name not in names:
                names.append(name)
    known = {p.name for p in params()}
    for name in names:
        if name not in known and name not in NOTE_KEYS:
            listed = ", ".join([*(p.name for p in params()), *NOTE_KEYS])
            raise ArgumentError(f"the grid names {name!r}, which is not a setting ({listed})")
    table = np.zeros(len(rows), dtype=[(name, np.int16) for name in names])
    for i, row in enumerate(rows):
        if set(row) != set(names):
            raise ArgumentError(f"row {i} of the settings lacks {sorted(set(names) - set(row))}")
        for name, value in row.items():
            number = check_int(value, name)
            low, high = (param(name).min, param(name).max) if name in known else (0, 127)
            if not low <= number <= high:
                raise ArgumentError(f"row {i}: {name} {number} is outside {low}..{high}")
            table[i][name] = number
    for name, value in (("note", note), ("velocity", velocity)):
        number = check_int(value, name)
        if not 0 <= number <= 127:
            raise ArgumentError(f"{name} {number} is outside 0..127")
    return names, table


def _frames(seconds: Any, rate: int, what: str) -> int:
    if not isinstance(seconds, (int, float, np.floating, np.integer)) or isinstance(seconds, bool):
        raise TypeError(f"{what} must be a number of seconds, not {type(seconds).__name__}")
    if not 0 <= seconds < float("inf"):
        raise ArgumentError(f"{what} {seconds} must be 0 or more seconds")
    return int(round(float(seconds) * rate))


def plan(
    settings_grid: Mapping[str, Iterable[int]] | Sequence[Mapping[str, int]],
    *,
    note: int,
    velocity: int,
    hold: float,
    seconds: float,
    rate: int,
) -> tuple[list[dict[str, int]], np.ndarray, int, int]:
    """A grid's rows, their settings table, the frames of each sound and of its hold, every
    value checked (the rate by the library) before anything is rendered."""
    rate = check_int(rate, "rate")
    Synth(rate).close()
    rows = grid_rows(settings_grid)
    if not rows:
        raise ArgumentError("the settings grid has no rows")
    _, table = _checked(rows, note, velocity)
    return rows, table, _frames(seconds, rate, "seconds"), _frames(hold, rate, "hold")


def render_rows(
    table: np.ndarray,
    out: np.ndarray,
    *,
    note: int,
    velocity: int,
    hold_frames: int,
    rate: int,
    workers: int,
) -> None:
    """Each row of ``table`` (a structured array of settings) into the same row of ``out``."""
    names = table.dtype.names
    indices = [(k, param(n).index) for k, n in enumerate(names) if n not in NOTE_KEYS]
    note_at = names.index("note") if "note" in names else None
    velocity_at = names.index("velocity") if "velocity" in names else None
    # Plain Python values, read once: a structured array's fields are slow to reach per row.
    values = table.tolist()
    rows = len(values)
    frames = out.shape[1]
    hold = min(hold_frames, frames)
    row_bytes = out.strides[0]
    first = out.ctypes.data
    taken = itertools.count()

    def work() -> None:
        with Synth(rate) as synth:
            # next() on a count is atomic: each row is taken by one worker.
            for i in iter(taken.__next__, None):
                if i >= rows:
                    return
                row = values[i]
                synth._one_note(
                    [(index, row[k]) for k, index in indices],
                    note if note_at is None else row[note_at],
                    velocity if velocity_at is None else row[velocity_at],
                    first + i * row_bytes,
                    hold,
                    frames,
                )

    threads = max(1, min(workers, rows))
    if threads == 1:
        work()
        return
    with ThreadPoolExecutor(max_workers=threads) as pool:
        for future in [pool.submit(work) for _ in range(threads)]:
            future.result()


def sounds(
    settings_grid: Mapping[str, Iterable[int]] | Sequence[Mapping[str, int]],
    *,
    note: int = DEFAULT_NOTE,
    velocity: int = DEFAULT_VELOCITY,
    hold: float = DEFAULT_HOLD,
    seconds: float = DEFAULT_SECONDS,
    rate: int = DEFAULT_RATE,
    workers: int | None = None,
    out: np.ndarray | None = None,
    memory_limit: int | None = None,
) -> tuple[np.ndarray, np.ndarray]:
    """One-note sounds over a grid of settings.

    ``settings_grid`` is a dict of parameter names to values (their product:
    ``{"Waveform": range(129), "Strength": [0, 64, 128]}``) or a list of dicts; ``note`` and
    ``velocity`` may be in it too. Each sound starts from a reset synth at ``rate``, plays
    ``note`` at ``velocity``, holds it ``hold`` seconds, releases it, and is ``seconds`` long.

    Returns ``(audio, settings)``: a (sounds, frames) float32 array, 1.0 at full scale, and a
    structured array of the settings that made each row. ``out`` takes any writable C-contiguous
    float32 array of that shape (a ``numpy.memmap`` for grids larger than memory); without it a
    grid larger than ``memory_limit`` bytes (default :data:`vornelle.limits.MEMORY_LIMIT`) is
    refused. ``workers`` threads (default: the cores) share the rows, each with its own synth.
    """
    rows, table, frames, hold_frames = plan(
        settings_grid, note=note, velocity=velocity, hold=hold, seconds=seconds, rate=rate
    )
    count = (os.cpu_count() or 1) if workers is None else check_int(workers, "workers")
    if count < 1:
        raise ArgumentError(f"workers {count} is below 1")
    shape = (len(rows), frames)
    if out is None:
        limit = (
            limits.MEMORY_LIMIT if memory_limit is None else check_int(memory_limit, "memory_limit")
        )
        size = len(rows) * frames * np.dtype(np.float32).itemsize
        if size > limit:
            raise ArgumentError(
                f"{len(rows)} sounds of {frames} frames take {limits.gib(size)}, more than the "
                f"{limits.gib(limit)} allowed in memory: pass out= (a numpy.memmap of float32, "
                f"shape {shape})"
            )
        # Made before any synth, so that a rate the library refuses costs nothing.
        out = limits.new_float32(shape)
    else:
        out = writable_float32(out)
        if out.shape != shape:
            raise ArgumentError(f"out has shape {out.shape}; these sounds need {shape}")
    render_rows(
        table, out, note=note, velocity=velocity, hold_frames=hold_frames, rate=rate, workers=count
    )
    return out, table
