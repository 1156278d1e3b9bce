"""What the library says about the machine: its version, parameters and factory presets."""

from __future__ import annotations

import ctypes
from dataclasses import dataclass
from typing import Any

from ._library import check_int32, library
from .errors import ArgumentError

# Room for any value text: the machine's are a few characters ("17.42 ms").
_TEXT_BYTES = 64


@dataclass(frozen=True)
class Param:
    """One of the machine's global parameters, as the C interface describes it."""

    index: int
    name: str
    min: int
    max: int
    default: int
    description: str


@dataclass(frozen=True)
class Preset:
    """A factory preset: its name and a value for each parameter, by name."""

    index: int
    name: str
    values: dict[str, int]


def version() -> str:
    """The library's version, "MAJOR.MINOR.PATCH"."""
    return library().vornelle_version().decode("ascii")


_params: tuple[Param, ...] | None = None


def params() -> tuple[Param, ...]:
    """The six global parameters in the machine's order (Waveform ... Release)."""
    global _params
    if _params is None:
        lib = library()
        _params = tuple(
            Param(
                index=i,
                name=lib.vornelle_param_name(i).decode(),
                min=lib.vornelle_param_min(i),
                max=lib.vornelle_param_max(i),
                default=lib.vornelle_param_default(i),
                description=lib.vornelle_param_description(i).decode(),
            )
            for i in range(lib.vornelle_param_count())
        )
    return _params


def presets() -> tuple[Preset, ...]:
    """The factory presets, in the library's order."""
    lib = library()
    names = [p.name for p in params()]
    return tuple(
        Preset(
            index=k,
            name=lib.vornelle_preset_name(k).decode(),
            values={name: lib.vornelle_preset_value(k, i) for i, name in enumerate(names)},
        )
        for k in range(lib.vornelle_preset_count())
    )


def param(key: Any) -> Param:
    """A parameter by its name ("Decay", as the library names it) or its index."""
    if isinstance(key, str):
        for p in params():
            if p.name == key:
                return p
        known = ", ".join(p.name for p in params())
        raise ArgumentError(f"no parameter named {key!r} (the parameters are {known})")
    index = check_int32(key, "parameter index")
    if not 0 <= index < len(params()):
        raise ArgumentError(f"parameter index {index} is outside 0..{len(params()) - 1}")
    return params()[index]


def preset(key: Any) -> Preset:
    """A factory preset by its name or its index."""
    found = presets()
    if isinstance(key, str):
        for p in found:
            if p.name == key:
                return p
        known = ", ".join(repr(p.name) for p in found)
        raise ArgumentError(f"no preset named {key!r} (the presets are {known})")
    index = check_int32(key, "preset index")
    if not 0 <= index < len(found):
        raise ArgumentError(f"preset index {index} is outside 0..{len(found) - 1}")
    return found[index]


def param_text(key: Any, value: Any, rate: int = 44100) -> str:
    """The machine's text for a parameter's value at a sample rate, without a synth."""
    p = param(key)
    lib = library()
    buffer = ctypes.create_string_buffer(_TEXT_BYTES)
    lib.check(
        lib.vornelle_param_text(
            p.index, check_int32(value, "value"), check_int32(rate, "rate"), buffer, _TEXT_BYTES
        )
    )
    return buffer.value.decode()
