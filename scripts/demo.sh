#!/usr/bin/env bash
# Renders the demo song (examples/demo.mid) to out/demo.wav, draws the wave its starting settings
# make to out/demo-wave.png and every Waveform at those settings to out/demo-sheet.png.
# Usage: scripts/demo.sh BUILD_DIR (default build/release).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
mkdir -p out
settings=(--waveform 9 --strength 56 --lowpass 48 --shape 40 --decay 24 --release 48)
"$build/vornelle-render" examples/demo.mid -o out/demo.wav --wave out/demo-wave.png \
  --wave-sheet out/demo-sheet.png "${settings[@]}"
echo "Listen to out/demo.wav; out/demo-wave.png shows the wave, out/demo-sheet.png every Waveform."
