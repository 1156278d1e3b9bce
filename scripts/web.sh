#!/usr/bin/env bash
# ./build.sh web: builds the web page into build/web/site (the module, its page and, from
# web/package-lock.json, the npm packages of its server and tests) and serves it on
# http://127.0.0.1:8000/ until Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
for tool in emcc node npm; do
  if ! command -v "$tool" >/dev/null; then
    echo "the web page needs $tool: run ./build.sh web as root once to install it" >&2
    exit 1
  fi
done
cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs"
exec node web/serve.mjs build/web/site 8000
