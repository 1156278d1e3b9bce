#!/usr/bin/env bash
# Runs a command on a virtual X display of its own (xvfb-run), for the window's tests.
#   run_on_display.sh COMMAND [ARGS...]
# Exits 77 (skipped) with a message where Xvfb is missing or cannot start.
set -u
for tool in xvfb-run Xvfb xauth; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (Debian: xvfb, xauth)"
    exit 77
  fi
done
if ! xvfb-run -a -s "-screen 0 1280x1024x24" true 2>/dev/null; then
  echo "SKIP: Xvfb does not start here"
  exit 77
fi
# -a: the first free display number, so tests running at once do not share one.
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$@"
