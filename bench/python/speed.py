#!/usr/bin/python3
"""The Python package's speed against the C interface on the same work, its sound grids over
worker threads, and songs as Dask tasks over worker processes. Medians of repeated runs.

    VORNELLE_LIBRARY=build/release/src/c_api/libvornelle.so.1 PYTHONPATH=python \\
        /usr/bin/python3 bench/python/speed.py [--build build/release] [synth song sounds dask]
"""

from __future__ import annotations

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np

REPO = Path(__file__).resolve().parents[2]
DEMO = REPO / "examples" / "demo.mid"
RATE = 44100
BLOCK = 4096


def median_of(runs: int, work) -> float:
    times = []
    for _ in range(runs):
        began = time.perf_counter()
        work()
        times.append(time.perf_counter() - began)
    return statistics.median(times)


def c_program(build: Path, folder: Path) -> Path:
    """The C side of the comparison, built against the build's library."""
    program = folder / "c_speed"
    library = build / "src" / "c_api"
    subprocess.run(
        [
            "cc",
            "-O2",
            "-I",
            str(REPO / "src"),
            str(Path(__file__).with_name("c_speed.c")),
            "-L",
            str(library),
            "-l:libvornelle.so.1",
            f"-Wl,-rpath,{library.resolve()}",
            "-o",
            str(program),
        ],
        check=True,
    )
    return program


def c_median(program: Path, runs: int, *args) -> float:
    out = [
        float(
            subprocess.run(
                [str(program), *map(str, args)], capture_output=True, text=True, check=True
            ).stdout.split()[0]
        )
        for _ in range(runs)
    ]
    return statistics.median(out)


def bench_synth(program: Path, runs: int) -> None:
    import vornelle

    seconds, notes = 60, 8
    frames = seconds * RATE // BLOCK * BLOCK
    block = np.empty(BLOCK, np.float32)

    def python_side():
        with vornelle.Synth(RATE) as synth:
            for k in range(notes):
                synth.note_on(40 + 3 * k, 100)
            for _ in range(frames // BLOCK):
                synth.render_into(block)

    p = median_of(runs, python_side)
    c = c_median(program, runs, "synth", RATE, frames, BLOCK, notes)
    print(
        f"render_into, {BLOCK}-frame blocks, {notes} notes, {seconds} s at {RATE} Hz: "
        f"Python {p * 1e3:.1f} ms, C {c * 1e3:.1f} ms, speed {c / p:.3f}x the C interface's"
    )


def bench_song(program: Path, runs: int) -> None:
    import vornelle

    for rate in (RATE, 192000):
        song = vornelle.Song(DEMO)
        p = median_of(runs, lambda: song.render(rate=rate))
        c = c_median(program, runs, "song", DEMO, rate)
        print(
            f"Song.render of demo.mid at {rate} Hz: Python {p * 1e3:.1f} ms, C {c * 1e3:.1f} ms, "
            f"speed {c / p:.3f}x the C interface's"
        )


def scaling(speed: float, single: float, workers: int) -> str:
    """Speed per core, and what each core past the first adds as a share of the first."""
    text = f"{speed / workers:6.0f}x per core"
    if workers > 1:
        text += f", each added core {(speed - single) / (workers - 1) / single:.2f} of one"
    return text


def bench_sounds(runs: int, workers_list: list[int]) -> None:
    import vornelle

    grid = {"Waveform": range(129), "Strength": [0, 64, 128]}
    rows = 129 * 3
    seconds = 4.0
    print(
        f"sounds() of {rows} one-note sounds of {seconds:g} s at {RATE} Hz, everything counted "
        f"(the result's fresh memory too); the machine has {os.cpu_count()} cores"
    )
    reused = np.zeros((rows, int(seconds * RATE)), np.float32)
    fresh_single = reused_single = None
    for workers in workers_list:
        fresh = (
            rows
            * seconds
            / median_of(
                runs,
                lambda: vornelle.sounds(
                    grid, seconds=seconds, hold=1.0, rate=RATE, workers=workers
                ),
            )
        )
        into = (
            rows
            * seconds
            / median_of(
                runs,
                lambda: vornelle.sounds(
                    grid, seconds=seconds, hold=1.0, rate=RATE, workers=workers, out=reused
                ),
            )
        )
        fresh_single = fresh_single or fresh
        reused_single = reused_single or into
        print(
            f"  {workers:2d} workers: new result {fresh:7.0f}x real time"
            f" ({scaling(fresh, fresh_single, workers)}); into a reused out= {into:7.0f}x"
            f" ({scaling(into, reused_single, workers)})"
        )


def bench_dask(runs: int, workers_list: list[int], songs: int) -> None:
    import distributed

    import vornelle.dask

    folder = Path(tempfile.mkdtemp(prefix="vornelle-bench-"))
    try:
        (folder / "songs").mkdir()
        for i in range(songs):
            shutil.copy(DEMO, folder / "songs" / f"song{i:03d}.mid")
        paths = sorted((folder / "songs").iterdir())

        def one_process():
            for p in paths:
                vornelle.dask.render_song_file(str(p), str(folder / "one" / (p.stem + ".wav")))

        (folder / "one").mkdir()
        base = median_of(runs, one_process)
        print(f"{songs} songs (demo.mid, 19 s each) to float WAV files: one process {base:.2f} s")
        for n in workers_list:
            with distributed.LocalCluster(
                n_workers=n,
                threads_per_worker=1,
                processes=True,
                host="127.0.0.1",
                dashboard_address=None,
            ) as cluster, distributed.Client(cluster) as client:
                vornelle.dask.render_songs(paths[:n], folder / "warm", client=client)
                for per_task in (1, vornelle.dask.DEFAULT_SONGS_PER_TASK):
                    t = median_of(
                        runs,
                        lambda: vornelle.dask.render_songs(
                            paths, folder / "out", client=client, songs_per_task=per_task
                        ),
                    )
                    print(
                        f"  LocalCluster of {n:2d} workers, {per_task} songs a task: {t:.2f} s, "
                        f"{base / t:.2f}x one process, {base / t / n:.2f} x N"
                    )
    finally:
        shutil.rmtree(folder)


def main() -> int:
    parser = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter
    )
    parser.add_argument("parts", nargs="*", default=["synth", "song", "sounds", "dask"])
    parser.add_argument("--build", type=Path, default=REPO / "build" / "release")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--workers", type=int, nargs="+", default=[1, 2, 4, 8])
    parser.add_argument("--songs", type=int, default=200)
    args = parser.parse_args()
    os.environ.setdefault(
        "VORNELLE_LIBRARY", str(args.build / "src" / "c_api" / "libvornelle.so.1")
    )
    sys.path.insert(0, str(REPO / "python"))
    os.environ["PYTHONPATH"] = os.pathsep.join(
        filter(None, [str(REPO / "python"), os.environ.get("PYTHONPATH")])
    )
    with tempfile.TemporaryDirectory() as scratch:
        program = (
            c_program(args.build, Path(scratch)) if {"synth", "song"} & set(args.parts) else None
        )
        if "synth" in args.parts:
            bench_synth(program, args.runs)
        if "song" in args.parts:
            bench_song(program, args.runs)
    if "sounds" in args.parts:
        bench_sounds(args.runs, args.workers)
    if "dask" in args.parts:
        bench_dask(max(3, args.runs // 2), args.workers, args.songs)
    return 0


if __name__ == "__main__":
    sys.exit(main())
