#!/usr/bin/env bash
# jalv, a second real LV2 host, plays the built bundle on a JACK server with the dummy driver;
# a small JACK client sends it a note and checks what comes back.
#   jalv_test.sh PROBE LV2_PATH
# Exits 77 (skipped) with a message where jackd or jalv is missing or cannot start.
set -u
# JACK keeps its registry of servers in /dev/shm, shared by the whole machine and limited to a
# few servers, entries of killed ones included ("Too many servers already active"). As root the
# test takes a /dev/shm of its own in a private mount namespace, so other servers neither block
# it nor see it; elsewhere it shares the machine's.
if [ "$(id -u)" -eq 0 ] && [ -z "${VORNELLE_OWN_SHM:-}" ] &&
  unshare --mount --propagation private true 2>/dev/null; then
  export VORNELLE_OWN_SHM=1
  exec unshare --mount --propagation private \
    sh -c 'mount -t tmpfs -o mode=1777 tmpfs /dev/shm && exec "$0" "$@"' "$0" "$@"
fi
probe=$1
export LV2_PATH=$2
for tool in jackd jack_wait jalv; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (Debian: jackd2, jalv)"
    exit 77
  fi
done

# A server of our own, by a name no other test or user shares; nothing starts one by itself.
server="vornelle-test-$$"
export JACK_DEFAULT_SERVER=$server JACK_NO_START_SERVER=1 JACK_NO_AUDIO_RESERVATION=1
work=$(mktemp -d)
jackd_pid=""
jalv_pid=""
source "$(dirname "$0")/stop_process.sh"
cleanup() {
  exec 3>&- 2>/dev/null
  [ -n "$jalv_pid" ] && stop_process "$jalv_pid"
  [ -n "$jackd_pid" ] && stop_process "$jackd_pid"
  rm -rf "$work"
}
trap cleanup EXIT

jackd --no-realtime -n "$server" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
if ! jack_wait -s "$server" -w -t 10 >/dev/null 2>&1; then
  echo "SKIP: a JACK server with the dummy driver does not start here:"
  cat "$work/jackd.log"
  exit 77
fi

# jalv reads commands from its standard input and quits at its end: keep it open.
mkfifo "$work/commands"
jalv -n vornelle -c strength=0 urn:kx:vornelle <"$work/commands" >"$work/jalv.log" 2>&1 &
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
