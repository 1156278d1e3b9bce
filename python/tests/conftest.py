"""Shared fixtures: the library (VORNELLE_LIBRARY, else the installed one), the renderer the
package is held to (VORNELLE_RENDER, else vornelle-render on PATH), the demo song, and the
renderer run on a song."""

from __future__ import annotations

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest

sys.path.insert(0, str(Path(__file__).resolve().parent))
from wav_file import read_float_wav  # noqa: E402

REPO = Path(__file__).resolve().parents[2]
DEMO = REPO / "examples" / "demo.mid"


@pytest.fixture(scope="session")
def renderer() -> str:
    path = os.environ.get("VORNELLE_RENDER") or shutil.which("vornelle-render")
    if not path:
        pytest.skip("no renderer: set VORNELLE_RENDER to a build's vornelle-render")
    return path


@pytest.fixture(scope="session")
def demo() -> Path:
    return DEMO


class Rendered:
    def __init__(self, samples: np.ndarray, rate: int, summary: str) -> None:
        self.samples = samples
        self.rate = rate
        self.summary = summary

    def count(self, what: str) -> int:
        """A count of the summary line ("played", "skipped", "stolen")."""
        return int(re.search(r"([\d,]+) " + what, self.summary).group(1).replace(",", ""))


@pytest.fixture
def render_cli(renderer, tmp_path):
    """Runs the renderer on a song (a path or bytes) at --gain 0 --format wavfloat with the
    given options ({"rate": 48000, "channels": "1-16", "waveform": 9}); its samples and
    summary."""

    def run(song, **options) -> Rendered:
        if isinstance(song, (bytes, bytearray)):
            path = tmp_path / "song.mid"
            path.write_bytes(song)
            song = path
        out = tmp_path / "cli.wav"
        args = [renderer, str(song), "-o", str(out), "--gain", "0", "--format", "wavfloat"]
        for name, value in options.items():
            args += ["--" + name.replace("_", "-"), str(value)]
        done = subprocess.run(args, capture_output=True, text=True, check=True)
        rate, samples = read_float_wav(out)
        return Rendered(samples, rate, done.stdout)

    return run


def same_bits(a: np.ndarray, b: np.ndarray) -> bool:
    """Equal lengths and every float's bits equal (so -0.0 differs from 0.0, NaN from NaN)."""
    return (
        a.dtype == b.dtype == np.float32
        and a.shape == b.shape
        and bool(np.array_equal(a.view(np.uint32), b.view(np.uint32)))
    )
