// The labelled values of each control port: what the Turtle's scale points say and what the
// window's right-click menu offers, so that a host's generic controls and the window agree.
#pragma once

#include <cstdint>
#include <span>

struct ScalePoint {
  uint32_t port;  // the port's index (lv2_ports.h)
  float value;    // a value inside the port's range
  // In a user's words; where the machine shows a text for the value at every rate (Lowpass,
  // Shape, Decay's "infinite"), that text in brackets at the end.
  const char* label;
};

// Every port's points in one table, by port and then by rising value.
extern const std::span<const ScalePoint> kScalePoints;

// The points of `port`, in rising value; empty for a port without any.
std::span<const ScalePoint> ScalePointsOf(uint32_t port);
