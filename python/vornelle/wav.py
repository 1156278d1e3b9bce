"""Mono 32-bit float WAV files, 1.0 at full scale, as the renderer's ``--format wavfloat``
writes them: the extensible format header with the float subtype, a fact chunk, the data.
Written in blocks, the sizes filled in at the end."""

from __future__ import annotations

import struct
from typing import BinaryIO

import numpy as np

# What a plain WAV's 32-bit sizes hold, less room for the header's chunks.
DATA_LIMIT = 0xFFFFFFFF - 4096
_FORMAT_EXTENSIBLE = 0xFFFE
_FLOAT_SUBTYPE = bytes.fromhex("0300000000001000800000aa00389b71")
_FRONT_CENTRE = 0x4  # the speaker a mono file names
_BYTES_PER_SAMPLE = 4
# Offsets of the sizes filled in at the end.
_RIFF_SIZE_AT = 4
_FACT_FRAMES_AT = 68
_DATA_SIZE_AT = 76
_HEADER_BYTES = 80


class FloatWavWriter:
    """Writes a mono float WAV into ``file`` (open for binary writing, seekable)."""

    def __init__(self, file: BinaryIO, rate: int) -> None:
        self._file = file
        self.frames = 0
        self.peak = 0.0
        fmt = struct.pack(
            "<HHIIHHHHIH14s",  # extensible: 16 bytes of the plain header, 24 more
            _FORMAT_EXTENSIBLE,
            1,
            rate,
            rate * _BYTES_PER_SAMPLE,
            _BYTES_PER_SAMPLE,
            32,
            22,
            32,
            _FRONT_CENTRE,
            3,
            _FLOAT_SUBTYPE[2:],
        )
        header = (
            b"RIFF"
            + struct.pack("<I", 0)
            + b"WAVE"
            + b"fmt "
            + struct.pack("<I", len(fmt))
            + fmt
            + b"fact"
            + struct.pack("<II", 4, 0)
            + b"data"
            + struct.pack("<I", 0)
        )
        assert len(header) == _HEADER_BYTES
        file.write(header)

    def write(self, samples: np.ndarray) -> None:
        """Appends float32 samples; ValueError once the data would pass what a WAV holds."""
        if (self.frames + samples.size) * _BYTES_PER_SAMPLE > DATA_LIMIT:
            raise ValueError("the samples pass the 4 GiB a WAV file holds")
        if samples.size:
            self.peak = max(self.peak, float(samples.max()), -float(samples.min()))
        little = np.ascontiguousarray(samples, dtype="<f4")  # no copy on a little-endian machine
        self._file.write(memoryview(little).cast("B"))
        self.frames += samples.size

    def finish(self) -> None:
        """Fills in the sizes; the caller flushes and closes the file."""
        data = self.frames * _BYTES_PER_SAMPLE
        for at, value in (
            (_RIFF_SIZE_AT, _HEADER_BYTES - 8 + data),
            (_FACT_FRAMES_AT, self.frames),
            (_DATA_SIZE_AT, data),
        ):
            self._file.seek(at)
            self._file.write(struct.pack("<I", value))
        self._file.seek(0, 2)
