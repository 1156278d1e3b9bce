"""The most memory the package allocates for one result on its own (a song's samples, a grid of
sounds without ``out=``; past it a call is refused before it allocates anything), and the
allocation of such results."""

from __future__ import annotations

import mmap

import numpy as np

# 4 GiB: a song of four hours at 44100 Hz (2.5 GB) fits; a grid past it goes into out=.
MEMORY_LIMIT = 4 * 2**30
# The size from which a result is placed in pages the kernel may back with huge pages.
_HUGE_PAGE = 2 * 2**20


def gib(size: int) -> str:
    """A size in bytes as GiB for messages ("4.0 GiB")."""
    return f"{size / 2**30:.1f} GiB"


def new_float32(shape: tuple[int, ...]) -> np.ndarray:
    """A new float32 array for a large result, in fresh pages the kernel may back with huge
    pages: first touching 2 MiB pages costs a quarter of the time 4 KiB ones do, which for a
    grid of short sounds is as much as rendering them. Its memory goes with the array."""
    size = int(np.prod(shape, dtype=np.int64)) * np.dtype(np.float32).itemsize
    if size < _HUGE_PAGE:
        return np.empty(shape, dtype=np.float32)
    pages = mmap.mmap(-1, size)
    if hasattr(mmap, "MADV_HUGEPAGE"):
        pages.madvise(mmap.MADV_HUGEPAGE)
    return np.frombuffer(pages, dtype=np.float32).reshape(shape)
