#!/usr/bin/env bash
# Runs every fuzzer in fuzz/ for a bounded time over its seed corpus, all at once; any finding
# (a sanitizer report, a broken check, a crash, a timeout, a leak) fails the run.
#   FUZZ_SECONDS=3600 bash scripts/test.d/fuzz.sh    the same, for an hour each
# New inputs collect in build/fuzz/work/<name>/ (the repository's seeds stay untouched); the
# input behind a finding is saved in build/fuzz/findings/ and named in the output.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${FUZZ_SECONDS:-60}
source scripts/jobs.sh

names=()
for corpus in fuzz/corpus/*/; do
  names+=("$(basename "$corpus")")
done
targets=()
for name in "${names[@]}"; do targets+=(--target "${name}_fuzzer"); done

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" "${targets[@]}"

findings=build/fuzz/findings
mkdir -p "$findings"
pids=()
for name in "${names[@]}"; do
  mkdir -p "build/fuzz/work/$name"
  options=(-max_len=4096)
  # MIDI files of thousands of tracks, built from the format's own pieces.
  if [ "$name" = midi_file ]; then options=(-max_len=1048576 -dict=fuzz/midi_file.dict); fi
  "build/fuzz/fuzz/${name}_fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    "${options[@]}" -print_final_stats=1 -artifact_prefix="$findings/${name}-" \
    "build/fuzz/work/$name" "fuzz/corpus/$name" >"build/fuzz/$name.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!names[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then
    echo "fuzz $name: clean, $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' \
      "build/fuzz/$name.log" | grep -o '[0-9]*$') runs in ${seconds}s"
  else
    failed=1
    echo "fuzz $name: FINDING (log build/fuzz/$name.log)" >&2
    grep -E -A30 'ERROR|runtime error|fuzzer: |==[0-9]+==' "build/fuzz/$name.log" | head -60 >&2
    grep -E 'Test unit written to' "build/fuzz/$name.log" >&2 || true
  fi
done
exit "$failed"
