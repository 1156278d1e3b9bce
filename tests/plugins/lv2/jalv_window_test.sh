#!/usr/bin/env bash
# Debian's jalv.gtk3 opens the instrument's window on a virtual display, plays a note through
# a JACK server with the dummy driver, saves a picture of its window, and closes cleanly when
# asked to as its title bar's close button asks.
#   jalv_window_test.sh PROBE TOOL LV2_PATH PNG
# Exits 77 (skipped) with a message where Xvfb, jackd or jalv.gtk3 is missing or cannot start.
set -u
# As root, a /dev/shm of its own for JACK's registry of servers (see jalv_test.sh beside it).
if [ "$(id -u)" -eq 0 ] && [ -z "${VORNELLE_OWN_SHM:-}" ] &&
  unshare --mount --propagation private true 2>/dev/null; then
  export VORNELLE_OWN_SHM=1
  exec unshare --mount --propagation private \
    sh -c 'mount -t tmpfs -o mode=1777 tmpfs /dev/shm && exec "$0" "$@"' "$0" "$@"
fi
here=$(dirname "$0")
# On the display of its own first.
if [ -z "${VORNELLE_ON_DISPLAY:-}" ]; then
  export VORNELLE_ON_DISPLAY=1
  exec "$here/run_on_display.sh" "$0" "$@"
fi
probe=$1
tool=$2
export LV2_PATH=$3
png=$4
for t in jackd jack_wait jalv.gtk3; do
  if ! command -v "$t" >/dev/null; then
    echo "SKIP: $t is not installed (Debian: jackd2, jalv)"
    exit 77
  fi
done

server="vornelle-window-test-$$"
export JACK_DEFAULT_SERVER=$server JACK_NO_START_SERVER=1 JACK_NO_AUDIO_RESERVATION=1
work=$(mktemp -d)
jackd_pid=""
jalv_pid=""
source "$here/stop_process.sh"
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

jackd --no-realtime -n "$server" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
if ! jack_wait -s "$server" -w -t 10 >/dev/null 2>&1; then
  echo "SKIP: a JACK server with the dummy driver does not start here:"
  cat "$work/jackd.log"
  exit 77
fi

# GTK's accessibility bus is not there on a bare display; without it GTK only warns.
NO_AT_BRIDGE=1 jalv.gtk3 -n vornelle -c strength=0 urn:kx:vornelle </dev/null \
  >"$work/jalv.log" 2>&1 &
jalv_pid=$!

"$tool" shoot "$png" || fail "jalv.gtk3 did not show the window"
echo "jalv.gtk3 shows the window: $png"
"$probe" vornelle || fail "the note did not sound with the window open"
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
