"""A tiny standard MIDI file writer for the tests' songs: notes and raw events on tracks."""

from __future__ import annotations

import struct
from dataclasses import dataclass
from typing import Iterable

DIVISION = 96  # ticks per quarter note


@dataclass(frozen=True)
class Note:
    start: int  # ticks
    length: int  # ticks
    key: int
    velocity: int = 100
    channel: int = 1  # 1..16


def _var_length(value: int) -> bytes:
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def track_chunk(events: Iterable[tuple[int, bytes]]) -> bytes:
    """A track of (tick, message bytes) events, sorted by tick, with its end-of-track event."""
    body = bytearray()
    now = 0
    ordered = sorted(events, key=lambda e: e[0])
    for tick, message in ordered:
        body += _var_length(tick - now) + message
        now = tick
    body += b"\x00\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + bytes(body)


def note_events(notes: Iterable[Note]) -> list[tuple[int, bytes]]:
    events = []
    for n in notes:
        c = n.channel - 1
        events.append((n.start, bytes([0x90 | c, n.key, n.velocity])))
        # Note offs sort after note ons of the same tick only by their later end.
        events.append((n.start + n.length, bytes([0x80 | c, n.key, 0])))
    return events


def midi_file(tracks: list[list[tuple[int, bytes]]], division: int = DIVISION) -> bytes:
    """A format 1 file of the given tracks (the first also carries a 120 bpm tempo)."""
    tempo = (0, b"\xff\x51\x03" + (500000).to_bytes(3, "big"))
    chunks = [track_chunk([tempo, *tracks[0]])] + [track_chunk(t) for t in tracks[1:]]
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(chunks), division)
    return header + b"".join(chunks)


def song_of(notes: Iterable[Note], extra: Iterable[tuple[int, bytes]] = ()) -> bytes:
    """One track of notes and any extra events."""
    return midi_file([note_events(notes) + list(extra)])
