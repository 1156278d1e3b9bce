#!/usr/bin/env bash
# Debian's jalv.gtk3 opens the instrument's window on a virtual display, plays a note through
# a JACK server with the dummy driver, plays one struck on the window's own keyboard (the
# window's MIDI goes through jalv to the plug-in), saves a picture of its window while that
# note sounds, and closes cleanly when asked to as its title bar's close button asks.
#   jalv_window_test.sh PROBE TOOL LV2_PATH PNG
# Exits 77 (skipped) with a message where Xvfb, jackd or jalv.gtk3 is missing or cannot start.
set -u
here=$(dirname "$0")
source "$here/jack_host.sh"
in_own_shm "$0" "$@"
# On the display of its own first.
if [ -z "${VORNELLE_ON_DISPLAY:-}" ]; then
  export VORNELLE_ON_DISPLAY=1
  exec "$here/run_on_display.sh" "$0" "$@"
fi
probe=$1
tool=$2
export LV2_PATH=$3
png=$4
need_tools jackd jack_wait jalv.gtk3

work=$(mktemp -d)
jackd_pid=""
jalv_pid=""
cleanup() {
  [ -n "$jalv_pid" ] && stop_process "$jalv_pid"
  [ -n "$jackd_pid" ] && stop_process "$jackd_pid"
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $1"
  echo "--- jalv.gtk3:"
  cat "$work/jalv.log"
  exit 1
}
start_jack_server "vornelle-window-test-$$" "$work/jackd.log"

# GTK's accessibility bus is not there on a bare display; without it GTK only warns. TMPDIR:
# jalv's own temporary folder goes with the test's, even when jalv has to be killed.
NO_AT_BRIDGE=1 TMPDIR=$work jalv.gtk3 -n vornelle -c strength=0 urn:kx:vornelle </dev/null \
  >"$work/jalv.log" 2>&1 &
jalv_pid=$!

"$tool" shoot "$png" || fail "jalv.gtk3 did not show the window"
echo "jalv.gtk3 shows the window"
"$probe" vornelle || fail "the note did not sound with the window open"
# The listener joins first and waits for the note; the key is held for a few seconds.
"$probe" vornelle listen >"$work/probe.log" 2>&1 &
listener=$!
sleep 1
"$tool" play 57 "$png" || fail "the window's keyboard could not be played"
wait "$listener"
listened=$?
cat "$work/probe.log"
[ "$listened" -eq 0 ] || fail "the note struck on the window's keyboard did not sound"
echo "jalv.gtk3's window while its keyboard plays: $png"
"$tool" close || fail "the window went away before it was closed"
for _ in $(seq 100); do
  kill -0 "$jalv_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$jalv_pid" 2>/dev/null; then
  fail "jalv.gtk3 is still running ten seconds after its window was closed"
fi
wait "$jalv_pid"
status=$?
jalv_pid=""
[ "$status" -eq 0 ] || fail "jalv.gtk3 exited with status $status after its window was closed"
if grep -qiE "critical|error|segmentation" "$work/jalv.log"; then
  fail "jalv.gtk3 reported a problem"
fi
echo "jalv.gtk3 closed cleanly"
