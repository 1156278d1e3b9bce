"""Grids of one-note sounds: each row the note a fresh synth plays at its settings, the same on
any number of workers and into a memmap, the settings table in the rows' order."""

from __future__ import annotations

import numpy as np
import pytest

import vornelle
from conftest import same_bits

RATE = 16000
GRID = {"Waveform": [0, 9, 128], "Strength": [0, 128], "Decay": [0, 128]}


def one_sound(settings: dict, note=60, velocity=100, hold=0.05, seconds=0.125, rate=RATE):
    """A row as a user would play it by hand."""
    settings = dict(settings)
    note = settings.pop("note", note)
    velocity = settings.pop("velocity", velocity)
    with vornelle.Synth(rate, **settings) as synth:
        synth.note_on(note, velocity)
        held = synth.render(round(hold * rate))
        synth.note_off(note)
        return np.concatenate([held, synth.render(round(seconds * rate) - len(held))])


def test_each_row_is_its_settings_note_played_by_hand():
    audio, settings = vornelle.sounds(GRID, hold=0.05, seconds=0.125, rate=RATE, workers=1)
    assert audio.shape == (12, 2000) and audio.dtype == np.float32
    assert settings.dtype.names == ("Waveform", "Strength", "Decay")
    # The product, the last name varying fastest.
    assert [tuple(r) for r in settings[:3]] == [(0, 0, 0), (0, 0, 128), (0, 128, 0)]
    for row, values in zip(audio, settings):
        assert same_bits(row, one_sound(dict(zip(settings.dtype.names, map(int, values)))))
    # At Strength 0 every Waveform is the plain sawtooth: 6 rows there make 2 sounds.
    assert len({row.tobytes() for row in audio}) == 8


def test_the_same_on_one_and_four_workers_and_into_a_memmap(tmp_path):
    grid = {"Waveform": range(0, 129, 8), "Lowpass": [2, 129]}
    one, settings = vornelle.sounds(grid, seconds=0.1, rate=RATE, workers=1)
    four, again = vornelle.sounds(grid, seconds=0.1, rate=RATE, workers=4)
    mapped = np.lib.format.open_memmap(
        tmp_path / "grid.npy", mode="w+", dtype=np.float32, shape=one.shape
    )
    into, _ = vornelle.sounds(grid, seconds=0.1, rate=RATE, workers=3, out=mapped)
    assert into is mapped
    mapped.flush()
    stored = np.load(tmp_path / "grid.npy")
    assert same_bits(four, one) and same_bits(stored, one) and np.array_equal(settings, again)


def test_rows_from_a_list_with_their_own_notes_and_velocities():
    rows = [{"note": 36, "velocity": 127, "Shape": 1}, {"note": 96, "velocity": 1, "Shape": 128}]
    audio, settings = vornelle.sounds(rows, hold=0.05, seconds=0.125, rate=RATE, workers=2)
    assert settings.dtype.names == ("note", "velocity", "Shape")
    for row, wanted in zip(audio, rows):
        assert same_bits(row, one_sound(wanted))


def test_a_note_held_past_the_sounds_end_is_never_released():
    audio, _ = vornelle.sounds(
        {"Release": [0]}, hold=1.0, seconds=0.125, rate=RATE, note=50, velocity=80
    )
    assert same_bits(audio[0], one_sound({"Release": 0}, note=50, velocity=80, hold=0.125))


@pytest.mark.parametrize(
    "grid,options,error,words",
    [
        ({"Waveform": range(129)}, {"seconds": 3600.0}, vornelle.ArgumentError, "pass out="),
        ({"Waveform": [0, 1]}, {"memory_limit": 100}, vornelle.ArgumentError, "pass out="),
        (
            {"Waveform": [0, 1]},
            {"out": np.zeros((2, 1999), np.float32)},
            vornelle.ArgumentError,
            "need (2, 2000)",
        ),
        ({"Waveform": [0, 1]}, {"out": np.zeros((2, 2000))}, TypeError, "float32"),
        ({"Waveform": [-1]}, {}, vornelle.ArgumentError, "Waveform -1 is outside 0..128"),
        ({"Waveform": [129]}, {}, vornelle.ArgumentError, "Waveform 129 is outside 0..128"),
        ({"Lowpass": [1]}, {}, vornelle.ArgumentError, "Lowpass 1 is outside 2..129"),
        ({"note": [128]}, {}, vornelle.ArgumentError, "note 128"),
        ({"Waveform": [0]}, {"velocity": -1}, vornelle.ArgumentError, "velocity -1"),
        ({"Waveform": [0.5]}, {}, TypeError, "Waveform"),
        ({"Volume": [1]}, {}, vornelle.ArgumentError, "'Volume', which is not a setting"),
        ({"Waveform": []}, {}, vornelle.ArgumentError, "no rows"),
        ({"Waveform": 5}, {}, TypeError, "iterable"),
        ([{"Waveform": 1}, {"Decay": 2}], {}, vornelle.ArgumentError, "lacks"),
        ("Waveform", {}, TypeError, "settings grid"),
        ({"Waveform": [0]}, {"workers": 0}, vornelle.ArgumentError, "workers 0"),
        ({"Waveform": [0]}, {"seconds": -1.0}, vornelle.ArgumentError, "seconds -1.0"),
        ({"Waveform": [0]}, {"hold": "1"}, TypeError, "hold"),
        ({"Waveform": [0]}, {"rate": 7999}, vornelle.ArgumentError, "7999"),
    ],
)
def test_each_refusal_raises_its_exception_with_the_words(grid, options, error, words):
    options = {"seconds": 0.125, "rate": RATE, **options}
    with pytest.raises(error) as raised:
        vornelle.sounds(grid, **options)
    assert words in str(raised.value)
