"""A live synth: the machine with its 16 voices played by notes, raw MIDI and controllers, its
parameters set by name, rendered into numpy arrays by the library (1.0 = full scale)."""

from __future__ import annotations

import ctypes
import threading
from typing import Any

import numpy as np

from ._library import check_int, check_int32, library, opened
from .errors import ArgumentError
from .info import param, preset

DEFAULT_RATE = 44100
# Room for any value text: the machine's are a few characters ("17.42 ms").
_TEXT_BYTES = 64


def writable_float32(out: Any, what: str = "out") -> np.ndarray:
    """``out`` when it is a C-contiguous, writable float32 numpy array the library can fill."""
    if not isinstance(out, np.ndarray):
        raise TypeError(f"{what} must be a numpy.ndarray of float32, not {type(out).__name__}")
    if out.dtype != np.float32:
        raise TypeError(f"{what} must hold float32 samples, not {out.dtype}")
    if not out.flags.c_contiguous:
        raise ArgumentError(f"{what} must be C-contiguous (numpy.ascontiguousarray makes a copy)")
    if not out.flags.writeable:
        raise ArgumentError(f"{what} is read-only")
    return out


class Synth:
    """The machine played live at ``rate`` samples per second (8000..768000).

    Parameters are given by name as keywords (``Synth(48000, Waveform=9, Decay=64)``) or set
    later (``synth["Decay"] = 64``). Notes and controllers sent between two renders take effect
    at the start of the next one; :meth:`midi` places a message at a frame within it. A synth is
    used by one thread at a time (calls from others wait); each thread may own its own.
    Use it as a context manager, or call :meth:`close`, to free it at once.
    """

    def __init__(self, rate: int = DEFAULT_RATE, **params: int) -> None:
        lib = library()
        self._lib = lib
        self._lock = threading.Lock()
        self._rate = check_int32(rate, "rate")
        code = ctypes.c_int32(0)
        self._handle: int | None = opened(
            lib.vornelle_synth_open(self._rate, ctypes.byref(code)), code
        )
        self._text = ctypes.create_string_buffer(_TEXT_BYTES)
        try:
            self.set(**params)
        except BaseException:
            self.close()
            raise

    # ---- Lifetime

    def close(self) -> None:
        """Frees the synth; later calls raise ArgumentError. Closing twice does nothing."""
        with self._lock:
            handle, self._handle = self._handle, None
            if handle:
                self._lib.vornelle_destroy(handle)

    def __enter__(self) -> "Synth":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __del__(self) -> None:
        handle = getattr(self, "_handle", None)
        if handle:
            self._lib.vornelle_destroy(handle)
            self._handle = None

    def _live(self) -> int:
        if not self._handle:
            raise ArgumentError("the synth is closed")
        return self._handle

    def _call(self, name: str, *args: Any) -> int:
        with self._lock:
            return self._lib.check(getattr(self._lib, name)(self._live(), *args))

    @property
    def rate(self) -> int:
        """Output samples per second."""
        return self._rate

    # ---- Parameters and presets

    def __setitem__(self, name: str | int, value: int) -> None:
        """``synth["Decay"] = 64``: a parameter by its name (or index) to a value in its range."""
        self._call("vornelle_set_param", param(name).index, check_int32(value, "value"))

    def set(self, **params: int) -> None:
        """Several parameters at once, by name: ``synth.set(Waveform=9, Lowpass=40)``."""
        for name, value in params.items():
            self[name] = value

    def preset(self, key: str | int) -> None:
        """Every parameter to a factory preset's values, the preset given by name or index."""
        for name, value in preset(key).values.items():
            self[name] = value

    def value_text(self, name: str | int, value: int) -> str:
        """The machine's text for a parameter's value at this synth's rate ("17.42 ms")."""
        p = param(name)
        with self._lock:
            self._lib.check(
                self._lib.vornelle_value_text_into(
                    self._live(), p.index, check_int32(value, "value"), self._text, _TEXT_BYTES
                )
            )
            return self._text.value.decode()

    def reset(self) -> None:
        """Back to the state of a fresh synth at this rate: voices, filters, queue, parameters."""
        self._call("vornelle_reset")

    # ---- Notes, MIDI and controllers

    def note_on(self, key: int, velocity: int = 100) -> None:
        """Key 0..127 at velocity 0..127 (0 is a note off) on the first MIDI channel."""
        self._call("vornelle_note_on", check_int32(key, "key"), check_int32(velocity, "velocity"))

    def note_off(self, key: int) -> None:
        """Releases key 0..127 on the first MIDI channel."""
        self._call("vornelle_note_off", check_int32(key, "key"))

    def midi(self, status: int, data1: int = 0, data2: int = 0, offset: int = 0) -> None:
        """A raw MIDI message (status 0x80..0xFF, data bytes 0..127) ``offset`` frames into the
        next render. Messages come in time order; QueueFullError once 512 wait."""
        self._call(
            "vornelle_midi",
            check_int32(status, "status"),
            check_int32(data1, "data1"),
            check_int32(data2, "data2"),
            check_int32(offset, "offset"),
        )

    def controller(self, number: int, value: int) -> None:
        """Controller 0..127 to 0..127 on the first MIDI channel (70..75 move the parameters)."""
        self._call(
            "vornelle_controller", check_int32(number, "controller"), check_int32(value, "value")
        )

    def stop_all(self) -> None:
        """Every note ends with its release, as a host's stop button does."""
        self._call("vornelle_stop_all")

    # ---- Rendering

    def render_into(self, out: np.ndarray) -> bool:
        """Fills ``out`` (a C-contiguous float32 array of any size) with the next samples, 1.0
        at full scale; True when any voice sounded. The GIL is free while the library works."""
        out = writable_float32(out)
        with self._lock:
            result = self._lib.vornelle_render_into(self._live(), out.ctypes.data, out.size)
            return self._lib.check(result) == 1

    def _one_note(
        self,
        params: list[tuple[int, int]],
        key: int,
        velocity: int,
        address: int,
        hold: int,
        frames: int,
    ) -> None:
        """A grid's row: reset, the parameters (checked values by index), the note held for
        ``hold`` frames then released, ``frames`` in all into the float32 samples at
        ``address``. One lock and the library's calls alone, as the GIL is held between them."""
        lib = self._lib
        with self._lock:
            handle = self._live()
            check = lib.check
            check(lib.vornelle_reset(handle))
            for index, value in params:
                check(lib.vornelle_set_param(handle, index, value))
            check(lib.vornelle_note_on(handle, key, velocity))
            check(lib.vornelle_render_into(handle, address, hold))
            check(lib.vornelle_note_off(handle, key))
            check(lib.vornelle_render_into(handle, address + 4 * hold, frames - hold))

    def render(self, frames: int) -> np.ndarray:
        """The next ``frames`` samples as a new float32 array, 1.0 at full scale."""
        count = check_int(frames, "frames")
        if count < 0:
            raise ArgumentError(f"frames {count} is below 0")
        out = np.empty(count, dtype=np.float32)
        self.render_into(out)
        return out
