"""Reads a mono 32-bit float WAV (plain or extensible header, any other chunks) with the
standard library and numpy, to compare the renderer's files with the package's samples."""

from __future__ import annotations

import struct

import numpy as np

_FLOAT = 3
_EXTENSIBLE = 0xFFFE


def read_float_wav(path) -> tuple[int, np.ndarray]:
    data = open(path, "rb").read()
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE", f"{path}: not a WAV file"
    at = 12
    rate = None
    samples = None
    while at + 8 <= len(data):
        name, size = data[at : at + 4], struct.unpack("<I", data[at + 4 : at + 8])[0]
        body = data[at + 8 : at + 8 + size]
        if name == b"fmt ":
            tag, channels, rate, _, _, bits = struct.unpack("<HHIIHH", body[:16])
            if tag == _EXTENSIBLE:
                tag = struct.unpack("<H", body[24:26])[0]
            assert (tag, channels, bits) == (_FLOAT, 1, 32), f"{path}: not mono float"
        elif name == b"data":
            samples = np.frombuffer(body, dtype="<f4").astype(np.float32)
        at += 8 + size + (size & 1)
    assert rate is not None and samples is not None, f"{path}: no format or data chunk"
    return rate, samples
