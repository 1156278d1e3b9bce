"""The C library, loaded once through ctypes, with every call's prototype and the checks that
turn a refusal into an exception with the library's words.

ctypes releases the GIL for the length of every foreign call, so a render in one thread leaves
the others running. The library is found through ``VORNELLE_LIBRARY`` (a path to the shared
object, as a source tree's tests set it), else as the installed ``libvornelle.so.1``.
"""

from __future__ import annotations

import ctypes
import os
import threading
from ctypes import POINTER, c_char_p, c_double, c_int32, c_int64, c_uint8, c_uint32, c_void_p
from typing import Any, Callable

from ._version import __version__
from .errors import ArgumentError, VornelleError, error_for

LIBRARY_VARIABLE = "VORNELLE_LIBRARY"
INSTALLED_NAME = "libvornelle.so.1"

c_float_p = POINTER(ctypes.c_float)
c_int32_p = POINTER(c_int32)
c_uint8_p = POINTER(c_uint8)


class SongSettings(ctypes.Structure):
    """VornelleSongSettings as the library declares it; ``size`` says how far this copy goes."""

    _fields_ = [
        ("size", c_uint32),
        ("rate", c_int32),
        ("bpm", c_double),
        ("ticks_per_beat", c_int32),
        ("tail_seconds", c_double),
        ("channels", c_int32),
        ("globals", c_uint8 * 6),
        ("max_seconds", c_double),
    ]


# Each call's result type and argument types, as vornelle.h declares them.
_PROTOTYPES: dict[str, tuple[Any, list[Any]]] = {
    "vornelle_version": (c_char_p, []),
    "vornelle_version_number": (c_int32, []),
    "vornelle_problem": (c_char_p, []),
    "vornelle_error_text": (c_char_p, [c_int32]),
    "vornelle_full_scale": (c_int32, []),
    "vornelle_param_count": (c_int32, []),
    "vornelle_param_name": (c_char_p, [c_int32]),
    "vornelle_param_description": (c_char_p, [c_int32]),
    "vornelle_param_min": (c_int32, [c_int32]),
    "vornelle_param_max": (c_int32, [c_int32]),
    "vornelle_param_default": (c_int32, [c_int32]),
    "vornelle_param_text": (c_int32, [c_int32, c_int32, c_int32, ctypes.c_char_p, c_int32]),
    "vornelle_preset_count": (c_int32, []),
    "vornelle_preset_name": (c_char_p, [c_int32]),
    "vornelle_preset_value": (c_int32, [c_int32, c_int32]),
    "vornelle_create": (c_void_p, [c_int32]),
    "vornelle_synth_open": (c_void_p, [c_int32, c_int32_p]),
    "vornelle_destroy": (None, [c_void_p]),
    "vornelle_reset": (c_int32, [c_void_p]),
    "vornelle_set_param": (c_int32, [c_void_p, c_int32, c_int32]),
    "vornelle_midi": (c_int32, [c_void_p, c_int32, c_int32, c_int32, c_int32]),
    "vornelle_note_on": (c_int32, [c_void_p, c_int32, c_int32]),
    "vornelle_note_off": (c_int32, [c_void_p, c_int32]),
    "vornelle_controller": (c_int32, [c_void_p, c_int32, c_int32]),
    "vornelle_stop_all": (c_int32, [c_void_p]),
    "vornelle_max_frames": (c_int32, []),
    "vornelle_render": (c_int32, [c_void_p, c_int32]),
    "vornelle_output": (c_void_p, [c_void_p]),
    "vornelle_render_into": (c_int32, [c_void_p, c_void_p, c_int64]),
    "vornelle_value_text": (c_char_p, [c_void_p, c_int32, c_int32]),
    "vornelle_value_text_into": (
        c_int32,
        [c_void_p, c_int32, c_int32, ctypes.c_char_p, c_int32],
    ),
    "vornelle_song_max_bytes": (c_int32, []),
    "vornelle_song_open": (c_void_p, [c_uint8_p, c_int32, c_int32, c_int32_p]),
    "vornelle_song_free": (None, [c_void_p]),
    "vornelle_song_seconds": (c_double, [c_void_p]),
    "vornelle_song_settings_init": (c_int32, [POINTER(SongSettings), c_uint32]),
    "vornelle_song_setting_range": (c_int32, [c_int32, POINTER(c_double), POINTER(c_double)]),
    "vornelle_player_open": (c_void_p, [c_uint8_p, c_int32, POINTER(SongSettings), c_int32_p]),
    "vornelle_player_close": (None, [c_void_p]),
    "vornelle_player_bound": (c_int64, [c_void_p]),
    "vornelle_player_read": (c_int64, [c_void_p, c_void_p, c_int64]),
    "vornelle_player_frames": (c_int64, [c_void_p]),
    "vornelle_player_seconds": (c_double, [c_void_p]),
    "vornelle_player_count": (c_double, [c_void_p, c_int32]),
}

# vornelle_song_setting_range's `what`, vornelle_player_count's `what`.
SETTING_RATE = 0
SETTING_BPM = 1
SETTING_TICKS_PER_BEAT = 2
SETTING_TAIL_SECONDS = 3
SETTING_MAX_SECONDS = 4
COUNT_NAMES = (
    "tracks",
    "played",
    "skipped",
    "stolen",
    "left_out_notes",
    "pitch_bends",
    "program_changes",
    "aftertouch",
)


def _version_number(text: str) -> int:
    """MAJOR * 10000 + MINOR * 100 + PATCH, as the library's number is made; -1 when unreadable."""
    try:
        major, minor, patch = (int(part) for part in text.split("."))
    except ValueError:
        return -1
    return major * 10000 + minor * 100 + patch


class Library:
    """The loaded shared object; each call is bound on first use, so that a library that lacks
    one says so when it is used, by name."""

    def __init__(self, path: str) -> None:
        self.path = path
        try:
            self._dll = ctypes.CDLL(path)
        except OSError as e:
            where = (
                f"{LIBRARY_VARIABLE}={path}"
                if os.environ.get(LIBRARY_VARIABLE)
                else f"{path} (install the libvornelle1 package, or set {LIBRARY_VARIABLE} to "
                "a build's libvornelle.so.1)"
            )
            raise ImportError(f"vornelle: cannot load the library {where}: {e}") from e
        self._check_version()

    def __getattr__(self, name: str) -> Callable[..., Any]:
        if name not in _PROTOTYPES:
            raise AttributeError(name)
        try:
            function = getattr(self._dll, name)
        except AttributeError:
            raise VornelleError(
                f"the library {self.path} has no {name}: it is older than this package "
                f"({__version__})"
            ) from None
        function.restype, function.argtypes = _PROTOTYPES[name]
        # Bound once: later uses find the attribute without coming here.
        setattr(self, name, function)
        return function

    def _check_version(self) -> None:
        wanted = _version_number(__version__)
        text = self.vornelle_version().decode("ascii", "replace")
        try:
            found = int(self._dll.vornelle_version_number())
        except AttributeError:
            # A library from before the number was added still reports its version's text.
            found = _version_number(text)
        if found != wanted:
            raise ImportError(
                f"vornelle: the library {self.path} is version {text} ({found}), but this "
                f"package is {__version__} ({wanted}); install matching versions"
            )

    def problem(self) -> str:
        """This thread's latest refusal, in the library's words."""
        return self.vornelle_problem().decode("utf-8", "replace")

    def check(self, result: int) -> int:
        """``result`` when not negative; else the exception for its code with the problem."""
        if result < 0:
            raise error_for(int(result), self.problem() or self.error_text(int(result)))
        return result

    def error_text(self, code: int) -> str:
        return self.vornelle_error_text(code).decode("utf-8", "replace")


_lock = threading.Lock()
_library: Library | None = None


def library() -> Library:
    """The library, loaded on the first call from any thread."""
    global _library
    if _library is None:
        with _lock:
            if _library is None:
                _library = Library(os.environ.get(LIBRARY_VARIABLE) or INSTALLED_NAME)
    return _library


def opened(handle: int | None, code: ctypes.c_int32) -> int:
    """A handle from an ``*_open`` call, or its refusal raised with the library's words."""
    if not handle:
        lib = library()
        value = code.value if code.value < 0 else -1
        raise error_for(value, lib.problem() or lib.error_text(value))
    return handle


def check_int(value: Any, what: str) -> int:
    """An integer argument (a bool or numpy integer is taken too); TypeError for anything else."""
    import numbers

    if isinstance(value, numbers.Integral):
        return int(value)
    raise TypeError(f"{what} must be an integer, not {type(value).__name__}")


def check_int32(value: Any, what: str) -> int:
    """An integer that fits the library's 32-bit arguments, checked before ctypes would wrap it."""
    number = check_int(value, what)
    if not -(2**31) <= number < 2**31:
        raise ArgumentError(f"{what} {number} is outside the library's 32-bit range")
    return number
