"""A standard MIDI file played through the machine exactly as the command-line renderer plays
it: ``Song(path).render()`` equals ``vornelle-render --gain 0 --format wavfloat`` sample for
sample, with the renderer's counts of what was played, skipped, stolen and left out."""

from __future__ import annotations

import ctypes
import math
import numbers
import os
from dataclasses import dataclass
from typing import Any, Iterable, Iterator

import numpy as np

from . import limits
from ._library import COUNT_NAMES, SongSettings, check_int, check_int32, library, opened
from .errors import ArgumentError, VornelleError
from .info import param, params
from .synth import writable_float32

# Channels a MIDI file carries, 1..16.
FIRST_CHANNEL = 1
LAST_CHANNEL = 16
# Samples a render's blocks hold by default (about 1.5 s at 44100 Hz).
BLOCK_FRAMES = 65536
# The settings render() takes besides the parameters, with the type each must have.
_SETTING_TYPES = {
    "rate": numbers.Integral,
    "bpm": numbers.Real,
    "ticks_per_beat": numbers.Integral,
    "tail_seconds": numbers.Real,
    "max_seconds": numbers.Real,
}


@dataclass(frozen=True)
class Counts:
    """What one render counted: its exact length, the machine tracks (voices) used, the notes
    played, skipped (outside C-0..B-9) and stolen, and what the machine left out: note-ons on
    channels not chosen, pitch bends, program changes and aftertouch on the chosen ones."""

    frames: int
    rate: int
    tracks: int
    played: int
    skipped: int
    stolen: int
    left_out_notes: int
    pitch_bends: int
    program_changes: int
    aftertouch: int

    @property
    def seconds(self) -> float:
        """The audio's length in seconds."""
        return self.frames / self.rate


def channel_mask(channels: Iterable[int] | None) -> int | None:
    """MIDI channel numbers 1..16 as the library's bit mask (bit c - 1 for channel c); None for
    the renderer's default (all but 10, the drums)."""
    if channels is None:
        return None
    if isinstance(channels, (str, bytes)) or not isinstance(channels, Iterable):
        raise TypeError(
            f"channels must be an iterable of MIDI channel numbers 1..16, not "
            f"{type(channels).__name__}"
        )
    mask = 0
    for c in channels:
        number = check_int(c, "a channel")
        if not FIRST_CHANNEL <= number <= LAST_CHANNEL:
            raise ArgumentError(f"channel {number} is outside {FIRST_CHANNEL}..{LAST_CHANNEL}")
        mask |= 1 << (number - 1)
    if mask == 0:
        raise ArgumentError("channels names no channel: give at least one of 1..16")
    return mask


def song_settings(channels: int | None = None, **settings: Any) -> SongSettings:
    """The library's settings for a render: the renderer's defaults, then ``channels`` (a bit
    mask), ``rate``, ``bpm``, ``ticks_per_beat``, ``tail_seconds``, ``max_seconds`` and the
    parameters' starting values by name (``Waveform=9``). Types and the parameters' ranges are
    checked here, the other ranges by the library when a song opens (:func:`check_ranges`)."""
    lib = library()
    s = SongSettings()
    lib.check(lib.vornelle_song_settings_init(ctypes.byref(s), ctypes.sizeof(SongSettings)))
    if channels is not None:
        s.channels = channels
    for key, value in settings.items():
        if key in _SETTING_TYPES:
            if not isinstance(value, _SETTING_TYPES[key]) or isinstance(value, bool):
                kind = "an integer" if _SETTING_TYPES[key] is numbers.Integral else "a number"
                raise TypeError(f"{key} must be {kind}, not {type(value).__name__}")
            if _SETTING_TYPES[key] is numbers.Integral:
                value = check_int32(value, key)
            setattr(s, key, value)
        elif key in {p.name for p in params()}:
            p = param(key)
            number = check_int(value, key)
            if not p.min <= number <= p.max:
                raise ArgumentError(f"{key} {number} is outside {p.min}..{p.max}")
            s.globals[p.index] = number
        else:
            names = ", ".join([*_SETTING_TYPES, *(p.name for p in params())])
            raise TypeError(f"render() got an unknown setting {key!r} (the settings are {names})")
    return s


def check_ranges(settings: SongSettings) -> None:
    """The settings' numbers within the library's ranges, checked without a song (as a batch is
    planned); ArgumentError names the first outside."""
    lib = library()
    for what, key in enumerate(_SETTING_TYPES):
        lowest, highest = ctypes.c_double(), ctypes.c_double()
        lib.check(
            lib.vornelle_song_setting_range(what, ctypes.byref(lowest), ctypes.byref(highest))
        )
        value = getattr(settings, key)
        if key == "max_seconds":
            if not (value > lowest.value and math.isfinite(value)):
                raise ArgumentError(
                    f"max_seconds {value:g}: give a number of seconds above {lowest.value:g}"
                )
        elif not lowest.value <= value <= highest.value:
            raise ArgumentError(f"{key} {value:g} is outside {lowest.value:g}..{highest.value:g}")


def _song_bytes(source: Any) -> bytes:
    if isinstance(source, (bytes, bytearray, memoryview)):
        data = bytes(source)
    elif isinstance(source, (str, os.PathLike)):
        limit = library().vornelle_song_max_bytes()
        with open(source, "rb") as f:
            data = f.read(limit + 1)
    else:
        raise TypeError(
            f"a song is a path or the bytes of a MIDI file, not {type(source).__name__}"
        )
    limit = library().vornelle_song_max_bytes()
    if len(data) > limit:
        raise ArgumentError(f"the MIDI file is larger than the {limit} bytes a song may have")
    return data


class Song:
    """A MIDI file (a path, or its bytes) read and checked at once; :meth:`render` plays it.

    ``channels``: the MIDI channels 1..16 to play, or None for the renderer's default (all but
    10, the drums). Renders may run in several threads at once, each with its own player.
    """

    def __init__(self, source: str | os.PathLike | bytes, channels: Iterable[int] | None = None):
        self._lib = library()
        self._data = _song_bytes(source)
        self._buffer = (ctypes.c_uint8 * len(self._data)).from_buffer_copy(self._data)
        mask = channel_mask(channels)
        self.channels = song_settings().channels if mask is None else mask
        # Read once here, so that a file the reader refuses is refused when it is named.
        code = ctypes.c_int32(0)
        song = opened(
            self._lib.vornelle_song_open(
                self._buffer, len(self._data), self.channels, ctypes.byref(code)
            ),
            code,
        )
        try:
            self.seconds: float = self._lib.vornelle_song_seconds(song)
        finally:
            self._lib.vornelle_song_free(song)
        self.counts: Counts | None = None

    def __repr__(self) -> str:
        return f"<vornelle.Song of {len(self._data)} bytes, {self.seconds:.2f} s>"

    def settings(self, **settings: Any) -> SongSettings:
        """The library's settings for a render of this song (see :func:`song_settings`)."""
        return song_settings(self.channels, **settings)

    def _open(self, settings: SongSettings) -> int:
        code = ctypes.c_int32(0)
        return opened(
            self._lib.vornelle_player_open(
                self._buffer, len(self._data), ctypes.byref(settings), ctypes.byref(code)
            ),
            code,
        )

    def _counts(self, player: int, rate: int) -> Counts:
        lib = self._lib
        values = {
            name: int(lib.vornelle_player_count(player, what))
            for what, name in enumerate(COUNT_NAMES)
        }
        return Counts(frames=int(lib.vornelle_player_frames(player)), rate=rate, **values)

    def render(self, memory_limit: int | None = None, **settings: Any) -> np.ndarray:
        """The whole song as one float32 array, 1.0 at full scale, exactly the renderer's
        samples at ``--gain 0``. A song whose samples could pass ``memory_limit`` bytes
        (default :data:`vornelle.limits.MEMORY_LIMIT`) is refused before anything is
        allocated; :meth:`blocks` plays one of any length. The counts are in :attr:`counts`."""
        s = self.settings(**settings)
        limit = (
            limits.MEMORY_LIMIT if memory_limit is None else check_int(memory_limit, "memory_limit")
        )
        lib = self._lib
        player = self._open(s)
        try:
            bound = int(lib.vornelle_player_bound(player))
            size = bound * np.dtype(np.float32).itemsize
            if size > limit:
                raise ArgumentError(
                    f"the song's samples could take {limits.gib(size)} at {s.rate} Hz, more than "
                    f"the {limits.gib(limit)} allowed: pass memory_limit=, or play it in "
                    "blocks with Song.blocks()"
                )
            out = np.empty(bound, dtype=np.float32)
            frames = lib.check(lib.vornelle_player_read(player, out.ctypes.data, bound))
            if frames == bound and bound > 0:
                # The bound is the most the render gives: the next read must find the end.
                spare = np.empty(1, dtype=np.float32)
                if lib.check(lib.vornelle_player_read(player, spare.ctypes.data, 1)) != 0:
                    raise VornelleError("the song's render went past the bound it gave")
            counts = self._counts(player, s.rate)
        finally:
            lib.vornelle_player_close(player)
        # Shrunk in place: no copy, and the tail's unused room is given back.
        out.resize(counts.frames, refcheck=False)
        self.counts = counts
        return out

    def blocks(
        self, frames: int = BLOCK_FRAMES, buffer: np.ndarray | None = None, **settings: Any
    ) -> Iterator[np.ndarray]:
        """The song in blocks of up to ``frames`` samples (the last may be shorter), for songs
        longer than memory; :attr:`counts` is set at the end. Each block is a new array, or,
        with ``buffer`` (a float32 array), a view of it that the next block overwrites."""
        if buffer is None:
            count = check_int(frames, "frames")
            if count < 1:
                raise ArgumentError(f"frames {count} is below 1")
        else:
            buffer = writable_float32(buffer, "buffer")
            count = buffer.size
            if count < 1:
                raise ArgumentError("buffer holds no samples")
        s = self.settings(**settings)
        lib = self._lib
        player = self._open(s)
        try:
            while True:
                block = np.empty(count, dtype=np.float32) if buffer is None else buffer.reshape(-1)
                n = lib.check(lib.vornelle_player_read(player, block.ctypes.data, count))
                if n == 0:
                    break
                yield block[:n]
            self.counts = self._counts(player, s.rate)
        finally:
            lib.vornelle_player_close(player)

    def bound(self, **settings: Any) -> int:
        """The most frames a render at these settings can give (the song plus the longest
        tail), known before it plays."""
        lib = self._lib
        player = self._open(self.settings(**settings))
        try:
            return int(lib.vornelle_player_bound(player))
        finally:
            lib.vornelle_player_close(player)
