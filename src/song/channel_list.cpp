// The MIDI channels a song plays, from the list users write.
#include "song/channel_list.h"

#include "player/note_player.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A channel number at `at`, moved past it; false when there is none or it passes 16 (a longer
// run of digits is not read on, so no count of digits can overflow).
bool ReadChannel(const char*& at, int32_t& channel) {
  if (!IsDigit(*at)) return false;
  channel = 0;
  while (IsDigit(*at)) {
    channel = channel * 10 + (*at - '0');
    if (channel > kMidiChannels) return false;
    ++at;
  }
  return channel >= 1;
}

}  // namespace

bool ParseChannelList(const char* text, uint16_t& mask) {
  mask = 0;
  if (text == nullptr) return false;
  uint16_t chosen = 0;
  const char* at = text;
  while (true) {
    while (IsSpace(*at)) ++at;
    int32_t first = 0;
    if (!ReadChannel(at, first)) return false;
    int32_t last = first;
    while (IsSpace(*at)) ++at;
    if (*at == '-') {
      ++at;
      while (IsSpace(*at)) ++at;
      if (!ReadChannel(at, last) || last < first) return false;
      while (IsSpace(*at)) ++at;
    }
    for (int32_t c = first; c <= last; ++c) chosen |= static_cast<uint16_t>(1u << (c - 1));
    if (*at == '\0') break;
    if (*at != ',') return false;
    ++at;
  }
  mask = chosen;
  return true;
}
