# The number of build and test jobs of every command and test phase: VORNELLE_JOBS, else one per
# core. Sourced; sets jobs, and stops on a value that is not a whole number of jobs.
jobs=${VORNELLE_JOBS:-$(nproc 2>/dev/null || echo 2)}
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "VORNELLE_JOBS must be a whole number of jobs, 1 or more, not '$jobs'" >&2
  exit 2
fi
