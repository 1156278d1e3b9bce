"""The exceptions the package raises, each carrying the C interface's own words."""

from __future__ import annotations

# The interface's return codes (vornelle.h).
OK = 0
ERROR_ARGUMENT = -1
ERROR_MEMORY = -2
ERROR_SONG = -3
ERROR_STOPPED = -4
ERROR_FULL = -5


class VornelleError(Exception):
    """A call into the library refused or failed; ``code`` is its negative return code."""

    def __init__(self, message: str, code: int = 0) -> None:
        super().__init__(message)
        self.code = code


class ArgumentError(VornelleError, ValueError):
    """An argument outside its range: a rate, a parameter value, a MIDI byte, a grid too large."""


class SongError(VornelleError):
    """A MIDI file that cannot be read or played (truncated, empty, longer than allowed)."""


class QueueFullError(VornelleError):
    """A synth already holds all the MIDI messages one render takes: render, then send again."""


_BY_CODE = {
    ERROR_ARGUMENT: ArgumentError,
    ERROR_SONG: SongError,
    ERROR_FULL: QueueFullError,
}


def error_for(code: int, message: str) -> Exception:
    """The exception for a negative code and its text: MemoryError for the heap's refusal."""
    if code == ERROR_MEMORY:
        return MemoryError(message)
    return _BY_CODE.get(code, VornelleError)(message, code)
