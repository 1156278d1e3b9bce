#!/usr/bin/env bash
# jalv, a second real LV2 host, plays the built bundle on a JACK server with the dummy driver;
# a small JACK client sends it a note and checks what comes back.
#   jalv_test.sh PROBE LV2_PATH
# Exits 77 (skipped) with a message where jackd or jalv is missing or cannot start.
set -u
source "$(dirname "$0")/jack_host.sh"
in_own_shm "$0" "$@"
probe=$1
export LV2_PATH=$2
need_tools jackd jack_wait jalv

work=$(mktemp -d)
jackd_pid=""
jalv_pid=""
cleanup() {
  exec 3>&- 2>/dev/null
  [ -n "$jalv_pid" ] && stop_process "$jalv_pid"
  [ -n "$jackd_pid" ] && stop_process "$jackd_pid"
  rm -rf "$work"
}
trap cleanup EXIT
start_jack_server "vornelle-test-$$" "$work/jackd.log"

# jalv reads commands from its standard input and quits at its end: keep it open.
mkfifo "$work/commands"
# TMPDIR: jalv's own temporary folder goes with the test's, even when jalv has to be killed.
TMPDIR=$work jalv -n vornelle -c strength=0 urn:kx:vornelle <"$work/commands" >"$work/jalv.log" 2>&1 &
jalv_pid=$!
exec 3>"$work/commands"

"$probe" vornelle
status=$?
if [ "$status" -ne 0 ]; then
  echo "--- jalv:"
  cat "$work/jalv.log"
  echo "--- jackd:"
  cat "$work/jackd.log"
fi
exit "$status"
