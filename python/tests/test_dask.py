"""Songs and grids as Dask tasks on a local cluster of two worker processes: the files named and
holding the samples the renderer's batch mode writes, the grid's chunks equal to sounds()."""

from __future__ import annotations

import os
import shutil
import subprocess

import numpy as np
import pytest

import vornelle
import vornelle.dask
from conftest import same_bits
from midi_file import Note, song_of
from wav_file import read_float_wav

distributed = pytest.importorskip("distributed")


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(
        n_workers=2,
        threads_per_worker=1,
        processes=True,
        host="127.0.0.1",
        dashboard_address=None,
    )
    c = distributed.Client(cluster)
    yield c
    c.close()
    cluster.close()


@pytest.fixture
def songs(tmp_path, demo):
    folder = tmp_path / "songs"
    folder.mkdir()
    shutil.copy(demo, folder / "demo.mid")
    (folder / "Arpeggio.MIDI").write_bytes(
        song_of([Note(i * 24, 30, 48 + 7 * i, 50 + 5 * i) for i in range(9)])
    )
    (folder / "chord.smf").write_bytes(song_of([Note(0, 200, 50 + k, 90) for k in range(18)]))
    (folder / ".hidden.mid").write_bytes(b"not read")
    (folder / "notes.txt").write_text("not a song")
    return folder


def test_songs_as_tasks_are_the_renderers_batch_file_for_file(client, songs, tmp_path, renderer):
    assert len(set(client.run(os.getpid).values()) - {os.getpid()}) == 2
    broken = tmp_path / "broken.mid"
    broken.write_bytes(b"MThd\x00")
    out = tmp_path / "out"
    results = vornelle.dask.render_songs(
        [songs, broken], out, client=client, rate=22050, Waveform=9
    )
    cli = tmp_path / "cli"
    subprocess.run(
        [
            renderer,
            str(songs),
            "--output-dir",
            str(cli),
            "--gain",
            "0",
            "--format",
            "wavfloat",
            "--rate",
            "22050",
            "--waveform",
            "9",
        ],
        check=True,
        capture_output=True,
    )
    assert (
        sorted(os.listdir(out))
        == sorted(os.listdir(cli))
        == ["Arpeggio.wav", "chord.wav", "demo.wav"]
    )
    assert [os.path.basename(r["input"]) for r in results] == [
        "Arpeggio.MIDI",
        "chord.smf",
        "demo.mid",
        "broken.mid",
    ]
    for r in results[:3]:
        name = os.path.basename(r["output"])
        rate, ours = read_float_wav(out / name)
        cli_rate, theirs = read_float_wav(cli / name)
        assert rate == cli_rate == 22050 and same_bits(ours, theirs)
        assert r["frames"] == len(theirs) and r["problem"] == ""
        song = vornelle.Song(r["input"])
        song.render(rate=22050, Waveform=9)
        assert (r["played"], r["stolen"], r["left_out_notes"]) == (
            song.counts.played,
            song.counts.stolen,
            song.counts.left_out_notes,
        )
    assert results[3]["output"] is None and "truncated" in results[3]["problem"]
    # Each file renamed into place: no temporary file is left, and a new file's mode is the
    # umask's.
    assert not any(name.startswith(".") for name in os.listdir(out))
    umask = os.umask(0)
    os.umask(umask)
    assert (os.stat(out / "demo.wav").st_mode & 0o777) == 0o666 & ~umask


def test_a_grid_as_tasks_is_the_same_as_sounds(client, tmp_path):
    grid = {"Waveform": range(0, 129, 16), "Strength": [0, 64, 128]}
    options = dict(seconds=0.1, hold=0.04, rate=16000, note=57)
    result = vornelle.dask.render_grid(
        grid, tmp_path / "grid", client=client, chunk_rows=5, **options
    )
    expected, settings = vornelle.sounds(grid, workers=2, **options)
    chunks = result["chunks"]
    assert [c["first_row"] for c in chunks] == list(range(0, 27, 5))
    assert [os.path.basename(c["path"]) for c in chunks][:2] == [
        "sounds-00000.npy",
        "sounds-00001.npy",
    ]
    audio = np.concatenate([np.load(c["path"]) for c in chunks])
    assert same_bits(audio, expected)
    assert np.array_equal(np.load(result["settings"]), settings)


@pytest.mark.filterwarnings("ignore:Running on a single-machine scheduler")
def test_tasks_run_on_dasks_own_scheduler_without_a_client(songs, tmp_path, renderer):
    tasks = vornelle.dask.song_tasks([songs / "chord.smf"], tmp_path / "local", channels=[1])
    import dask

    ((result,),) = dask.compute(*tasks, scheduler="threads")
    ours = read_float_wav(result["output"])[1]
    assert same_bits(ours, vornelle.Song(songs / "chord.smf", channels=[1]).render())


@pytest.mark.parametrize(
    "make,words",
    [
        (lambda d: [d / "a" / "x.mid", d / "b" / "x.mid"], "would both be written to it"),
        (lambda d: [d / "a" / "song.wav"], "would replace the song"),
        (lambda d: [d / "empty"], "no songs in the folder"),
        (lambda d: [d / "a" / "dir.mid"], "is a directory"),
    ],
)
def test_a_batch_that_cannot_be_written_is_refused_before_any_task(make, words, tmp_path):
    for sub in ("a", "b", "empty"):
        (tmp_path / sub).mkdir()
    for name in ("a/x.mid", "b/x.mid", "a/song.wav", "a/dir.mid"):
        (tmp_path / name).write_bytes(b"")
    (tmp_path / "a" / "dir.wav").mkdir()
    with pytest.raises(vornelle.ArgumentError, match=words):
        vornelle.dask.song_tasks(make(tmp_path), tmp_path / "a")
    (tmp_path / "file").write_bytes(b"")
    with pytest.raises(vornelle.ArgumentError, match="not a folder"):
        vornelle.dask.song_tasks([tmp_path / "a" / "x.mid"], tmp_path / "file")


@pytest.mark.parametrize(
    "settings,words",
    [
        ({"rate": 7999}, "rate 7999 is outside 8000..192000"),
        ({"rate": 192001}, "rate 192001 is outside"),
        ({"bpm": 15.5}, "bpm 15.5 is outside 16..500"),
        ({"ticks_per_beat": 33}, "ticks_per_beat 33 is outside 1..32"),
        ({"tail_seconds": 600.5}, "tail_seconds 600.5 is outside 0..600"),
        ({"max_seconds": 0.0}, "max_seconds 0: give a number of seconds above 0"),
        ({"max_seconds": float("inf")}, "max_seconds inf"),
    ],
)
def test_settings_no_song_could_play_with_are_refused_before_any_task(
    settings, words, songs, tmp_path
):
    with pytest.raises(vornelle.ArgumentError, match=words):
        vornelle.dask.song_tasks([songs], tmp_path / "never", **settings)
    assert not (tmp_path / "never").exists()
    # Their ends play.
    assert vornelle.dask.song_tasks(
        [songs], tmp_path / "ends", rate=8000, bpm=500, ticks_per_beat=1, tail_seconds=600
    )
