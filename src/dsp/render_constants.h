// The engine's fixed counts: its voices, the render chunk, the oversampling.
// Declared once here for the engine, the machine, the player, the plug-in and the renderer.
#pragma once

#include <cstdint>

constexpr int32_t kVoices = 16;       // one per track: the machine plays at most 16 tracks
constexpr int32_t kChunkFrames = 8;   // output frames per render chunk; notes start on chunk edges
constexpr int32_t kOversampling = 2;  // voice samples (at the doubled rate) per output frame
constexpr int32_t kChunkSamples = kChunkFrames * kOversampling;  // voice samples per chunk
// The lowest output rate any front end plays at, in Hz: no host runs below it, and below about
// 95 Hz the DC blocker's coefficient leaves the unit circle and the output runs to infinity.
constexpr int32_t kLowestRate = 8000;
