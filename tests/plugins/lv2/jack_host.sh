# What the scripts that play the bundle in a JACK host (jalv, jalv.gtk3) share; sourced.

# in_own_shm SCRIPT ARGS...: JACK keeps its registry of servers in /dev/shm, shared by the whole
# machine and limited to a few servers, entries of killed ones included ("Too many servers
# already active"). As root the script runs again in a private mount namespace with a /dev/shm
# of its own, so other servers neither block it nor see it; elsewhere it shares the machine's.
in_own_shm() {
  if [ "$(id -u)" -eq 0 ] && [ -z "${VORNELLE_OWN_SHM:-}" ] &&
    unshare --mount --propagation private true 2>/dev/null; then
    export VORNELLE_OWN_SHM=1
    exec unshare --mount --propagation private \
      sh -c 'mount -t tmpfs -o mode=1777 tmpfs /dev/shm && exec "$0" "$@"' "$@"
  fi
}

# need_tools TOOL...: exits 77 (skipped) with a message where one is not installed.
need_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed (Debian: jackd2, jalv)"
      exit 77
    fi
  done
}

# start_jack_server NAME LOG: a server of the dummy driver by a name no other test or user
# shares (nothing starts one by itself), its output in LOG; sets jackd_pid. Exits 77 (skipped)
# where none starts.
start_jack_server() {
  export JACK_DEFAULT_SERVER=$1 JACK_NO_START_SERVER=1 JACK_NO_AUDIO_RESERVATION=1
  jackd --no-realtime -n "$1" -d dummy -r 48000 -p 256 >"$2" 2>&1 &
  jackd_pid=$!
  if ! jack_wait -s "$1" -w -t 10 >/dev/null 2>&1; then
    echo "SKIP: a JACK server with the dummy driver does not start here:"
    cat "$2"
    exit 77
  fi
}

# stop_process PID: ends a process the script started, SIGTERM first, SIGKILL after a few
# seconds. libjack's jack_client_close can deadlock when the server goes at the same time, and a
# client stuck there ignores SIGTERM (1 run in 10 with ten tests at once), so no verdict may wait
# on a host's shutdown.
stop_process() {
  local pid=$1 tries=0
  kill "$pid" 2>/dev/null
  while kill -0 "$pid" 2>/dev/null && [ "$tries" -lt 50 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}
