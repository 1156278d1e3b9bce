"""Live synths: the samples against the C interface's own buffer, notes at their frames, the
parameters by name, presets, reset, texts, and every refusal with the library's words."""

from __future__ import annotations

import ctypes

import numpy as np
import pytest

import vornelle
from vornelle._library import library
from conftest import same_bits

RATE = 48000


def played(synth: vornelle.Synth, frames: int = 6000) -> np.ndarray:
    synth.note_on(57, 100)
    synth.note_on(64, 70)
    first = synth.render(frames // 2)
    synth.note_off(57)
    return np.concatenate([first, synth.render(frames - frames // 2)])


def test_render_into_equals_the_interface_buffer_divided_by_full_scale():
    # The old call renders host units into the synth's own buffer; the package's samples are
    # exactly those over 32768.
    lib = library()
    handle = lib.vornelle_create(RATE)
    try:
        lib.vornelle_set_param(handle, 0, 9)
        lib.vornelle_note_on(handle, 57, 100)
        output = ctypes.cast(lib.vornelle_output(handle), ctypes.POINTER(ctypes.c_float))
        reference = []
        for frames in (4096, 4096, 808):
            assert lib.vornelle_render(handle, frames) == 1
            reference.append(np.ctypeslib.as_array(output, (frames,)).copy())
    finally:
        lib.vornelle_destroy(handle)
    full_scale = np.float32(lib.vornelle_full_scale())
    with vornelle.Synth(RATE, Waveform=9) as synth:
        synth.note_on(57, 100)
        audio = synth.render(9000)
    assert same_bits(audio, np.concatenate(reference) / full_scale)
    assert np.abs(audio).max() > 0.01


# The machine renders in chunks of 8 frames, so a block edge on a multiple of 8 leaves every
# sample as it was (elsewhere a chunk's envelope step moves).
@pytest.mark.parametrize(
    "blocks", [[4096, 4096, 1808], [8] * 7 + [9944], [0, 10000, 0], [5000, 5000]]
)
def test_blocks_split_on_the_engines_chunks_give_the_same_samples(blocks):
    with vornelle.Synth(RATE) as whole, vornelle.Synth(RATE) as pieces:
        whole.note_on(60, 90)
        pieces.note_on(60, 90)
        expected = whole.render(sum(blocks))
        out = np.empty(sum(blocks), dtype=np.float32)
        at = 0
        for n in blocks:
            pieces.render_into(out[at : at + n])
            at += n
    assert same_bits(out, expected)


def test_a_message_plays_at_its_frame():
    with vornelle.Synth(RATE) as timed, vornelle.Synth(RATE) as late:
        timed.midi(0x90, 60, 100, offset=100)
        timed.midi(0x80, 60, 0, offset=700)
        at_frames = timed.render(2000)
        before = late.render(100)
        late.note_on(60, 100)
        middle = late.render(600)
        late.note_off(60)
        after = late.render(1300)
    assert same_bits(at_frames, np.concatenate([before, middle, after]))
    assert not at_frames[:100].any() and at_frames[100:].any()


def test_controllers_70_to_75_move_the_parameters_as_their_values_do():
    with vornelle.Synth(RATE) as by_controller, vornelle.Synth(RATE) as by_name:
        by_controller.controller(70, 127)  # Waveform's highest
        by_controller.midi(0xB5, 72, 0)  # Lowpass's lowest, on channel 6
        by_name["Waveform"] = 128
        by_name["Lowpass"] = 2
        assert same_bits(played(by_controller), played(by_name))


def test_parameters_by_keyword_by_name_and_by_preset_agree():
    preset = vornelle.presets()[3]
    with vornelle.Synth(RATE, **preset.values) as keywords, vornelle.Synth(
        RATE
    ) as named, vornelle.Synth(RATE) as chosen:
        for name, value in preset.values.items():
            named[name] = value
        chosen.preset(preset.name)
        expected = played(keywords)
        assert same_bits(played(named), expected) and same_bits(played(chosen), expected)
    with vornelle.Synth(RATE) as plain:
        assert not same_bits(played(plain), expected)


def test_reset_gives_back_a_fresh_synth():
    with vornelle.Synth(RATE) as fresh:
        expected = played(fresh)
    with vornelle.Synth(RATE, Waveform=77, Decay=128) as used:
        used.note_on(40, 127)
        used.render(3000)
        used.note_on(41, 127)  # still waiting in the queue when reset
        used.reset()
        assert same_bits(played(used), expected)


def test_value_texts_are_the_machines_at_the_synths_rate():
    lib = library()
    handle = lib.vornelle_create(RATE)
    try:
        shared = lib.vornelle_value_text(handle, 4, 64).decode()
    finally:
        lib.vornelle_destroy(handle)
    with vornelle.Synth(RATE) as synth:
        assert synth.value_text("Decay", 64) == shared == vornelle.param_text("Decay", 64, RATE)
        assert synth.value_text("Lowpass", 40) == vornelle.param_text("Lowpass", 40, RATE)
    with vornelle.Synth(8000) as slow:
        assert slow.value_text("Decay", 64) != shared


def test_params_and_presets_describe_the_machine():
    params = vornelle.params()
    assert [p.name for p in params] == [
        "Waveform",
        "Strength",
        "Lowpass",
        "Shape",
        "Decay",
        "Release",
    ]
    assert [(p.min, p.max, p.default) for p in params][2] == (2, 129, 129)
    assert all(p.description and p.min <= p.default <= p.max for p in params)
    assert all(set(p.values) == {q.name for q in params} for p in vornelle.presets())
    assert vornelle.version() == vornelle.__version__


def test_a_closed_synth_refuses_and_closing_twice_does_nothing():
    synth = vornelle.Synth(RATE)
    with synth:
        synth.render(10)
    synth.close()
    with pytest.raises(vornelle.ArgumentError, match="closed"):
        synth.render(10)


def test_a_full_queue_is_refused_until_the_next_render():
    with vornelle.Synth(RATE) as synth:
        # A message at offset 0 with none waiting is taken at once; later frames wait.
        for _ in range(512):
            synth.midi(0xB0, 7, 100, offset=1)
        with pytest.raises(vornelle.QueueFullError, match="512"):
            synth.note_on(60, 100)
        synth.render(1)
        synth.note_on(60, 100)


@pytest.mark.parametrize(
    "call,error,words",
    [
        (
            lambda: vornelle.Synth(7999),
            vornelle.ArgumentError,
            "sample rate 7999 is outside 8000..768000",
        ),
        (lambda: vornelle.Synth(768001), vornelle.ArgumentError, "768001"),
        (lambda: vornelle.Synth(2**31), vornelle.ArgumentError, "32-bit"),
        (lambda: vornelle.Synth(44100.0), TypeError, "rate"),
        (lambda: vornelle.Synth(RATE, Waveform=129), vornelle.ArgumentError, "129"),
        (lambda: vornelle.Synth(RATE, Release=128), vornelle.ArgumentError, "128"),
        (lambda: vornelle.Synth(RATE, Shape=0), vornelle.ArgumentError, "0"),
        (
            lambda: vornelle.Synth(RATE, Volume=3),
            vornelle.ArgumentError,
            "no parameter named 'Volume'",
        ),
        (lambda s: s.__setitem__("Waveform", -1), vornelle.ArgumentError, "-1"),
        (lambda s: s.__setitem__(6, 1), vornelle.ArgumentError, "parameter index 6"),
        (lambda s: s.__setitem__("Decay", "64"), TypeError, "value"),
        (lambda s: s.note_on(128, 100), vornelle.ArgumentError, "key 128"),
        (lambda s: s.note_on(60, -1), vornelle.ArgumentError, "velocity -1"),
        (lambda s: s.note_on("C4", 100), TypeError, "key"),
        (lambda s: s.note_off(-1), vornelle.ArgumentError, "key -1"),
        (lambda s: s.midi(0x7F, 0, 0), vornelle.ArgumentError, "status"),
        (lambda s: s.midi(0x100, 0, 0), vornelle.ArgumentError, "status"),
        (lambda s: s.midi(0x90, 60, 128), vornelle.ArgumentError, "128"),
        (
            lambda s: s.midi(0x90, 60, 100, offset=4096),
            vornelle.ArgumentError,
            "offset 4096 is outside 0..4095",
        ),
        (lambda s: s.midi(0x90, 60, 100, offset=-1), vornelle.ArgumentError, "offset -1"),
        (lambda s: s.controller(128, 0), vornelle.ArgumentError, "controller 128"),
        (lambda s: s.render(-1), vornelle.ArgumentError, "frames -1"),
        (lambda s: s.render(10.0), TypeError, "frames"),
        (lambda s: s.render_into(np.zeros(10)), TypeError, "float32"),
        (lambda s: s.render_into([0.0] * 10), TypeError, "numpy"),
        (
            lambda s: s.render_into(np.zeros(20, np.float32)[::2]),
            vornelle.ArgumentError,
            "contiguous",
        ),
        (
            lambda s: s.render_into(np.frombuffer(bytes(40), np.float32)),
            vornelle.ArgumentError,
            "read-only",
        ),
        (lambda s: s.value_text("Decay", 129), vornelle.ArgumentError, "129"),
        (lambda s: s.preset("No such preset"), vornelle.ArgumentError, "no preset named"),
        (lambda s: s.preset(999), vornelle.ArgumentError, "preset index 999"),
        (lambda: vornelle.param_text("Decay", 64, 7999), vornelle.ArgumentError, "7999"),
    ],
)
def test_each_refusal_raises_its_exception_with_the_words(call, error, words):
    with vornelle.Synth(RATE) as synth:
        with pytest.raises(error) as raised:
            call(synth) if call.__code__.co_argcount else call()
        assert words in str(raised.value)
        # The synth goes on playing after a refusal.
        synth.note_on(60, 100)
        assert synth.render_into(np.empty(64, np.float32))


def test_render_into_a_block_of_any_shape_fills_it_in_order():
    with vornelle.Synth(RATE) as flat, vornelle.Synth(RATE) as shaped:
        flat.note_on(60, 100)
        shaped.note_on(60, 100)
        blocks = np.empty((3, 4096), np.float32)
        assert shaped.render_into(blocks)
        assert same_bits(blocks.reshape(-1), flat.render(3 * 4096))
        assert flat.render(0).shape == (0,)


@pytest.mark.parametrize(
    "call",
    [
        lambda: vornelle.Synth(8000).render(64),
        lambda: vornelle.Synth(768000).render(64),
        lambda: vornelle.Synth(RATE, Release=127, Waveform=0, Shape=1, Lowpass=129).render(64),
        lambda: vornelle.Synth(RATE).midi(0xFF, 127, 127, offset=4095),
        lambda: vornelle.Synth(RATE).midi(0x80, 0, 0, offset=0),
        lambda: vornelle.Synth(RATE).note_on(127, 127),
        lambda: vornelle.Synth(RATE).note_on(0, 0),
        lambda: vornelle.Synth(RATE).controller(127, 127),
    ],
)
def test_the_ends_of_each_range_are_taken(call):
    call()


def test_synths_at_two_rates_in_two_threads_equal_their_solo_renders():
    # Each synth keeps its own tuning: a synth made at another rate meanwhile moves no pitch.
    import threading

    def play(rate, results):
        with vornelle.Synth(rate, Waveform=5) as synth:
            for k in range(20):
                synth.note_on(50 + k, 100)
                results.append(synth.render(4096))

    solo = {}
    for rate in (22050, 96000):
        solo[rate] = []
        play(rate, solo[rate])
    together = {rate: [] for rate in solo}
    threads = [threading.Thread(target=play, args=(rate, together[rate])) for rate in solo]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for rate in solo:
        assert same_bits(np.concatenate(together[rate]), np.concatenate(solo[rate]))
