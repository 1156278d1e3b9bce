// The MIDI channels a song plays, as users write them ("1-9,11-16"): one syntax for the
// renderer's --channels and the web page's songs.
#pragma once

#include <cstdint>

// `text` as a mask with bit c - 1 set for each channel c. The text is a comma-separated list
// of items, each a channel 1..16 or a range FIRST-LAST of them with FIRST <= LAST, written in
// decimal digits with spaces allowed around an item. False (and `mask` 0) for anything else:
// an empty text or item, a channel outside 1..16, a range that runs backwards, a sign.
bool ParseChannelList(const char* text, uint16_t& mask);
