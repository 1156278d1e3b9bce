#!/usr/bin/env bash
# The web page's tests: the WebAssembly module under node against the native build named by $1
# (default build/release), then the page in headless Chromium (Debian's chromium on PATH).
set -euo pipefail
cd "$(dirname "$0")/../.."
native=${1:-build/release}
for tool in emcc node npm; do
  if ! command -v "$tool" >/dev/null; then
    echo "web tests: SKIP, $tool is not installed (Debian: emscripten, nodejs, npm)"
    exit 0
  fi
done
if ! command -v chromium >/dev/null && ! command -v chromium-browser >/dev/null; then
  echo "web browser tests: SKIP, no chromium on PATH (Debian: chromium)"
fi
source scripts/jobs.sh
cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs"
VORNELLE_NATIVE=$native node --test web/test/module.test.mjs web/test/midi_input.test.mjs web/test/wav.test.mjs \
  web/test/output_level.test.mjs web/test/worklet.test.mjs web/test/recorder.test.mjs web/test/sound_state.test.mjs \
  web/test/preset_files.test.mjs web/test/midi_learn.test.mjs web/test/site.test.mjs web/test/page.test.mjs \
  web/test/sound.test.mjs web/test/layout.test.mjs web/test/face.test.mjs web/test/presets.test.mjs \
  web/test/update.test.mjs
