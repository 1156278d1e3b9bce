// The words of the renderer's summary and messages: counts with their nouns in singular or
// plural, lengths of time a reader takes in at a glance, levels, and the line that lists what
// the machine left out of a song.
#pragma once

#include <cstdint>
#include <string>

// 3120 as "3,120".
std::string Count(int64_t n);
// "1 note", "0 notes", "3,120 notes".
std::string Counted(int64_t n, const char* one, const char* many);
// A length in the two largest units that matter: "4.5 s", "4 min 25 s", "13 h 36 min",
// "5 days 3 h", "142 years 295 days" (years of 365 days).
std::string DurationText(double seconds);
// A level, full scale 1.0, in dBFS to 0.1 dB: "-1.0 dBFS", "+2.3 dBFS", "-inf dBFS".
std::string DecibelsText(double level);
// A gain in dB to 0.1 dB with its sign: "-9.7 dB", "+3.0 dB", "0.0 dB".
std::string GainText(double gainDb);

// What a song held that the machine did not play.
struct LeftOut {
  int64_t excludedNotes;  // note-ons on the channels not chosen
  bool drumsOnly;         // the channels not chosen are the drums' alone
  int64_t outOfRange;     // notes above the machine's highest, skipped by the player
  int64_t pitchBends;
  int64_t programChanges;
  int64_t aftertouch;  // key and channel pressure messages
};

// "left out: 1,042 drum notes on channel 10 (--channels 1-16 plays them), 2,260 pitch bends",
// or "" when nothing was left out.
std::string LeftOutLine(const LeftOut& left);

// "note: 2 tracks end without an end-of-track event (read to their last event)", or "" when
// every track had one.
std::string ReadingNoteLine(int32_t tracksWithoutEnd);

// A length in seconds, `seconds` above `limit`, with as many decimals as it takes to show it
// above (at least one, at most six), and from a minute on also in DurationText's units:
// "14400.5 s (4 h 0 min)" for a limit of 14400.
std::string LengthAbove(double seconds, double limit);
