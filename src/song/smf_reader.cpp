// A standard MIDI file walked chunk by chunk and event by event, for the song reader.
#include "song/smf_reader.h"

#include <cstring>

#include "player/midi_mapping.h"

namespace {

constexpr size_t kChunkHeader = 8;   // four-letter id, 32-bit big-endian length
constexpr size_t kHeaderFields = 6;  // format, track count, division
constexpr int32_t kMaxVlqBytes = 4;  // variable-length quantities hold at most 28 bits
// Pulse times are kept in 31 bits; a longer track is refused, as it always was.
constexpr int64_t kMaxTrackPulses = 0x7FFFFFFF;
constexpr uint8_t kMetaTempo = 0x51;
constexpr uint8_t kTempoBytes = 3;  // microseconds per quarter note, 24 bits
constexpr uint8_t kMetaEndOfTrack = 0x2F;
constexpr uint16_t kSmpteDivision = 0x8000;  // top bit of the division: frames, not beats
constexpr const char* kInterrupted = "interrupted";
// A RIFF MIDI file (.rmi): "RIFF", its length, the form "RMID", then chunks, the standard MIDI
// file in the one named "data".
constexpr size_t kRiffHeader = 12;
constexpr size_t kRiffChunkHeader = 8;

uint32_t Be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t Le32(const uint8_t* p) {
  return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

// The standard MIDI file inside a RIFF RMID wrapper: its "data" chunk, held to the bytes the
// file has. False when `data` is no RMID file or holds no data chunk.
bool RmidData(const uint8_t*& data, size_t& size) {
  if (size < kRiffHeader || std::memcmp(data, "RIFF", 4) != 0 ||
      std::memcmp(data + 8, "RMID", 4) != 0) {
    return false;
  }
  size_t at = kRiffHeader;
  while (size - at >= kRiffChunkHeader) {
    const uint32_t length = Le32(data + at + 4);
    const size_t body = at + kRiffChunkHeader;
    if (std::memcmp(data + at, "data", 4) == 0) {
      data += body;
      size = length < size - body ? length : size - body;
      return true;
    }
    // RIFF chunks are padded to an even length.
    const size_t next = static_cast<size_t>(length) + (length & 1u);
    if (next > size - body) return false;
    at = body + next;
  }
  return false;
}

// Reads a variable-length quantity at p (advancing it); false when it runs past `end` or is
// longer than four bytes.
bool ReadVlq(const uint8_t*& p, const uint8_t* end, uint32_t& value) {
  value = 0;
  for (int32_t i = 0; i < kMaxVlqBytes; ++i) {
    if (p >= end) return false;
    const uint8_t b = *p++;
    value = (value << 7) | (b & 0x7Fu);
    if ((b & 0x80u) == 0) return true;
  }
  return false;
}

int32_t ChannelDataBytes(uint8_t status) {
  const uint8_t kind = status & kStatusKindMask;
  return (kind == kProgramChangeStatus || kind == kChannelPressureStatus) ? 1 : 2;
}

std::string At(size_t offset) { return " at byte " + std::to_string(offset); }

// One track chunk's events, [begin, end), checked; its channel messages and tempo changes are
// appended to `out`. `base` gives file offsets for the messages.
std::string ReadTrack(const uint8_t* begin, const uint8_t* end, const uint8_t* base, int32_t number,
                      const volatile int* stop, SmfRead& out) {
  const std::string track = "track " + std::to_string(number) + ": ";
  const uint8_t* p = begin;
  uint8_t running = 0;  // status of the last channel message; system exclusive cancels it
  int64_t pulses = 0;
  while (true) {
    if (stop != nullptr && *stop) return kInterrupted;
    // Old sequencers leave the end-of-track event out; a chunk that ends between events is
    // read as a track that ends at its last event.
    if (p >= end) {
      if (pulses > out.endPulses) out.endPulses = static_cast<uint32_t>(pulses);
      ++out.tracksWithoutEnd;
      return "";
    }
    const size_t eventAt = static_cast<size_t>(p - base);
    uint32_t delta = 0;
    if (!ReadVlq(p, end, delta)) return track + "bad delta time" + At(eventAt);
    pulses += delta;
    if (pulses > kMaxTrackPulses) return track + "song too long" + At(eventAt);
    const uint32_t now = static_cast<uint32_t>(pulses);
    if (p >= end) return track + "ends inside an event" + At(eventAt);
    uint8_t status = *p;
    if (status < 0x80u) {
      if (running == 0) return track + "data byte without a status byte" + At(eventAt);
      status = running;
    } else {
      ++p;
    }
    if (status < 0xF0u) {
      running = status;
      const int32_t n = ChannelDataBytes(status);
      if (end - p < n) return track + "ends inside an event" + At(eventAt);
      for (int32_t i = 0; i < n; ++i) {
        if (p[i] >= 0x80u) return track + "bad data byte" + At(eventAt);
      }
      out.messages.push_back(SmfMessage{now, status, p[0], n == 2 ? p[1] : uint8_t{0}});
      p += n;
    } else if (status == 0xF0u || status == 0xF7u) {
      running = 0;
      uint32_t length = 0;
      if (!ReadVlq(p, end, length) || length > static_cast<size_t>(end - p)) {
        return track + "system exclusive event runs past the track's end" + At(eventAt);
      }
      p += length;
    } else if (status == 0xFFu) {
      if (p >= end) return track + "ends inside an event" + At(eventAt);
      const uint8_t type = *p++;
      if (type >= 0x80u) return track + "bad meta event type" + At(eventAt);
      uint32_t length = 0;
      if (!ReadVlq(p, end, length) || length > static_cast<size_t>(end - p)) {
        return track + "meta event runs past the track's end" + At(eventAt);
      }
      if (type == kMetaTempo) {
        if (length != kTempoBytes) return track + "bad tempo event" + At(eventAt);
        const uint32_t us = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        if (us == 0) return track + "zero tempo" + At(eventAt);
        out.tempos.push_back(SmfTempo{now, us});
      }
      p += length;
      if (type == kMetaEndOfTrack) {
        if (now > out.endPulses) out.endPulses = now;
        return "";
      }
    } else {
      return track + "bad status byte" + At(eventAt);
    }
  }
}

}  // namespace

SmfRead ReadSmf(const uint8_t* data, size_t size, const volatile int* stop) {
  SmfRead out{};
  out.rmid = RmidData(data, size);
  if (size < 4 || std::memcmp(data, "MThd", 4) != 0) {
    out.problem = "not a MIDI file (no MThd header)";
    return out;
  }
  if (size < kChunkHeader + kHeaderFields) {
    out.problem = "truncated MIDI header";
    return out;
  }
  const uint32_t headerLength = Be32(data + 4);
  if (headerLength < kHeaderFields || headerLength > size - kChunkHeader) {
    out.problem = "corrupt MIDI header (length " + std::to_string(headerLength) + ")";
    return out;
  }
  const uint16_t format = Be16(data + 8);
  const uint16_t declaredTracks = Be16(data + 10);
  const uint16_t division = Be16(data + 12);
  if (format > 2) {
    out.problem = "corrupt MIDI header (format " + std::to_string(format) + ")";
    return out;
  }
  if (format == 2) {
    out.problem = "MIDI format 2 (independent sequences) is not supported";
    return out;
  }
  if (declaredTracks == 0) {
    out.problem = "empty song: the MIDI file has no tracks";
    return out;
  }
  if (format == 0 && declaredTracks != 1) {
    out.problem =
        "corrupt MIDI header (format 0 with " + std::to_string(declaredTracks) + " tracks)";
    return out;
  }
  if (division == 0) {
    out.problem = "corrupt MIDI header (zero time division)";
    return out;
  }
  if (division & kSmpteDivision) {
    out.problem = "SMPTE time division (frames per second) is not supported";
    return out;
  }
  out.format = format;
  out.pulsesPerQuarter = division;

  size_t at = kChunkHeader + headerLength;
  while (out.tracks < declaredTracks) {
    if (at >= size) {
      out.problem = "truncated: the header names " + std::to_string(declaredTracks) +
                    " tracks, the file holds " + std::to_string(out.tracks);
      return out;
    }
    if (size - at < kChunkHeader) {
      out.problem = "truncated chunk header" + At(at);
      return out;
    }
    const uint32_t length = Be32(data + at + 4);
    if (length > size - at - kChunkHeader) {
      out.problem = "truncated: chunk" + At(at) + " runs past the end of the file";
      return out;
    }
    const uint8_t* body = data + at + kChunkHeader;
    if (std::memcmp(data + at, "MTrk", 4) == 0) {
      ++out.tracks;
      out.problem = ReadTrack(body, body + length, data, out.tracks, stop, out);
      if (!out.problem.empty()) return out;
    }
    at += kChunkHeader + length;
  }
  return out;
}
