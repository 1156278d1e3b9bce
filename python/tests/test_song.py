"""Songs through the package against the renderer at --gain 0 --format wavfloat: the same float
bits and length, the same counts, and the refusals with the library's words."""

from __future__ import annotations

import threading

import numpy as np
import pytest

import vornelle
from conftest import same_bits
from midi_file import Note, song_of

# Sixteen voices' worth of chord and four notes more, so that the machine steals.
CHORD = [Note(0, 192, 40 + k, 90) for k in range(20)]
# Notes on channels 1, 2 and 10, for the channel choices.
CHANNELS = [Note(0, 96, 60, 100, 1), Note(48, 96, 64, 80, 2), Note(96, 96, 67, 70, 10)]
# A key above B-9 (the machine's highest) is skipped.
OUT_OF_RANGE = [Note(0, 96, 60), Note(24, 96, 127)]
# A melody with a pitch bend and a program change, which the machine leaves out.
MELODY = [Note(i * 48, 40, 60 + (i * 5) % 12, 60 + i * 4) for i in range(12)]
MELODY_EXTRA = [(10, bytes([0xE0, 0, 0x50])), (20, bytes([0xC0, 5]))]


def song_bytes(name: str) -> bytes:
    return {
        "chord": song_of(CHORD),
        "channels": song_of(CHANNELS),
        "out_of_range": song_of(OUT_OF_RANGE),
        "melody": song_of(MELODY, MELODY_EXTRA),
    }[name]


# (song, package settings, renderer options, channels for the package, --channels)
CASES = [
    ("demo", {}, {}, None, None),
    (
        "demo",
        {"rate": 48000, "Waveform": 9, "Lowpass": 40},
        {"rate": 48000, "waveform": 9, "lowpass": 40},
        None,
        None,
    ),
    ("demo", {"rate": 8000}, {"rate": 8000}, None, None),
    ("demo", {"rate": 192000, "tail_seconds": 0.5}, {"rate": 192000, "tail": 0.5}, None, None),
    (
        "demo",
        {"bpm": 97.5, "ticks_per_beat": 7, "Decay": 128, "Release": 0},
        {"bpm": 97.5, "tpb": 7, "decay": 128, "release": 0},
        None,
        None,
    ),
    ("demo", {"rate": 22050}, {"rate": 22050}, range(1, 17), "1-16"),
    ("demo", {}, {}, [1, 3], "1,3"),
    ("chord", {"Shape": 128, "Strength": 0}, {"shape": 128, "strength": 0}, None, None),
    ("channels", {"rate": 32000}, {"rate": 32000}, None, None),
    ("channels", {}, {}, [10, 2], "2,10"),
    ("out_of_range", {"tail_seconds": 0}, {"tail": 0}, None, None),
    (
        "melody",
        {"rate": 96000, "bpm": 16, "ticks_per_beat": 1},
        {"rate": 96000, "bpm": 16, "tpb": 1},
        None,
        None,
    ),
    ("melody", {"bpm": 500, "ticks_per_beat": 32}, {"bpm": 500, "tpb": 32}, None, None),
]


@pytest.mark.parametrize("name,settings,options,channels,cli_channels", CASES)
def test_song_equals_the_renderer_float_for_float(
    name, settings, options, channels, cli_channels, demo, render_cli
):
    source = demo if name == "demo" else song_bytes(name)
    song = vornelle.Song(source, channels=channels)
    audio = song.render(**settings)
    if cli_channels:
        options = {**options, "channels": cli_channels}
    cli = render_cli(source, **options)
    assert cli.rate == settings.get("rate", 44100)
    assert len(audio) == len(cli.samples) == song.counts.frames
    assert same_bits(audio, cli.samples)
    assert (song.counts.played, song.counts.skipped, song.counts.stolen) == (
        cli.count("played"),
        cli.count("skipped"),
        cli.count("stolen"),
    )


def test_counts_name_what_was_stolen_skipped_and_left_out(demo):
    chord = vornelle.Song(song_bytes("chord"))
    chord.render()
    assert chord.counts.stolen > 0 and chord.counts.played == len(CHORD)
    skipped = vornelle.Song(song_bytes("out_of_range"))
    skipped.render()
    assert (skipped.counts.played, skipped.counts.skipped) == (1, 1)
    drums = vornelle.Song(demo)
    drums.render(rate=8000)
    assert drums.counts.left_out_notes == 32
    melody = vornelle.Song(song_bytes("melody"))
    melody.render()
    assert (melody.counts.pitch_bends, melody.counts.program_changes) == (1, 1)
    assert melody.counts.seconds == melody.counts.frames / 44100


def test_song_from_a_path_equals_its_bytes_and_blocks(demo):
    whole = vornelle.Song(str(demo)).render(rate=16000)
    same = vornelle.Song(demo.read_bytes()).render(rate=16000)
    song = vornelle.Song(demo)
    blocks = list(song.blocks(frames=1000, rate=16000))
    assert {len(b) for b in blocks[:-1]} == {1000} and 1 <= len(blocks[-1]) <= 1000
    assert same_bits(whole, same) and same_bits(whole, np.concatenate(blocks))
    buffer = np.empty(777, np.float32)
    reused = [b.copy() for b in song.blocks(buffer=buffer, rate=16000)]
    assert same_bits(whole, np.concatenate(reused)) and len(reused[0]) == 777
    assert song.counts.frames == len(whole) <= song.bound(rate=16000)


def test_two_threads_at_two_rates_equal_their_solo_renders(demo):
    song = vornelle.Song(demo)
    solo = {rate: song.render(rate=rate, Waveform=rate % 129) for rate in (22050, 48000)}
    together = {}

    def play(rate):
        for _ in range(3):
            together.setdefault(rate, []).append(song.render(rate=rate, Waveform=rate % 129))

    threads = [threading.Thread(target=play, args=(rate,)) for rate in solo]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for rate, audio in solo.items():
        assert len(together[rate]) == 3
        assert all(same_bits(a, audio) for a in together[rate])


def test_another_thread_runs_during_a_long_render(demo):
    # The library is called with the GIL released: a counting thread keeps going meanwhile.
    song = vornelle.Song(demo)
    ticks = 0
    rendering = threading.Event()
    done = threading.Event()

    def count():
        nonlocal ticks
        rendering.wait()
        while not done.is_set():
            ticks += 1

    counter = threading.Thread(target=count)
    counter.start()
    rendering.set()
    try:
        before = ticks
        song.render(rate=192000, tail_seconds=600)
        during = ticks - before
    finally:
        done.set()
        counter.join()
    assert during > 1000


LONG = song_of([Note(0, 96, 60), Note(96 * 2 * 3600 * 3, 96, 62)])  # a note three hours in


@pytest.mark.parametrize(
    "source,channels,settings,error,words",
    [
        (b"MThd\x00\x00", None, {}, vornelle.SongError, "truncated MIDI header"),
        (b"not a song at all", None, {}, vornelle.SongError, "no MThd"),
        ("channels", [3], {}, vornelle.SongError, "no notes on the channels"),
        ("demo", None, {"rate": 7999}, vornelle.ArgumentError, "rate 7999 is outside 8000..192000"),
        ("demo", None, {"rate": 192001}, vornelle.ArgumentError, "192001"),
        ("demo", None, {"bpm": 15.9}, vornelle.ArgumentError, "15.9"),
        ("demo", None, {"bpm": 500.5}, vornelle.ArgumentError, "500.5"),
        ("demo", None, {"ticks_per_beat": 0}, vornelle.ArgumentError, "ticks per beat 0"),
        ("demo", None, {"ticks_per_beat": 33}, vornelle.ArgumentError, "33"),
        ("demo", None, {"tail_seconds": -0.5}, vornelle.ArgumentError, "tail -0.5"),
        ("demo", None, {"tail_seconds": 600.5}, vornelle.ArgumentError, "600.5"),
        ("demo", None, {"max_seconds": 10}, vornelle.SongError, "longer than max_seconds 10"),
        ("demo", None, {"Waveform": 129}, vornelle.ArgumentError, "Waveform 129"),
        ("demo", None, {"Lowpass": 1}, vornelle.ArgumentError, "Lowpass 1"),
        ("demo", None, {"Loudness": 1}, TypeError, "Loudness"),
        ("demo", None, {"rate": 44100.0}, TypeError, "rate"),
        ("demo", None, {"bpm": "fast"}, TypeError, "bpm"),
        ("demo", [0], {}, vornelle.ArgumentError, "channel 0"),
        ("demo", [17], {}, vornelle.ArgumentError, "channel 17"),
        ("demo", [], {}, vornelle.ArgumentError, "no channel"),
        ("demo", "1-16", {}, TypeError, "channels"),
        ("demo", [1.0], {}, TypeError, "channel"),
        (LONG, None, {"rate": 192000}, vornelle.ArgumentError, "memory_limit"),
        (12, None, {}, TypeError, "path or the bytes"),
    ],
)
def test_each_refusal_raises_its_exception_with_the_words(
    source, channels, settings, error, words, demo
):
    if source == "demo":
        source = demo
    elif source == "channels":
        source = song_bytes("channels")
    with pytest.raises(error) as raised:
        vornelle.Song(source, channels=channels).render(**settings)
    assert words in str(raised.value)


def test_a_long_song_fits_its_settings_ends_and_is_refused_past_them():
    song = vornelle.Song(LONG)
    assert 3 * 3600 <= song.seconds < 3 * 3600 + 1
    with pytest.raises(vornelle.SongError, match="longer"):
        song.bound(max_seconds=3 * 3600)
    # Refused before a sample is made: the bound alone passes a small memory limit.
    with pytest.raises(vornelle.ArgumentError, match="memory_limit"):
        song.render(rate=8000, memory_limit=2**20)
    assert song.bound(rate=8000) >= 3 * 3600 * 8000
