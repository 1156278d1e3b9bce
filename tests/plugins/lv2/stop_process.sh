# stop_process PID: ends a host process the tests started, SIGTERM first, SIGKILL after a few
# seconds. libjack's jack_client_close can deadlock when the server goes at the same time, and a
# client stuck there ignores SIGTERM (1 run in 10 with ten tests at once), so no verdict may wait
# on a host's shutdown. Sourced by the scripts that start jackd and jalv.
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
