# Quiet phases for ./build.sh: each phase prints one line with its result and time, its output
# goes to one log file, and on a failure the failing part of that log is printed.
#   phase_log FILE                    start the log
#   run_phase TITLE [--junit FILE] -- COMMAND...
# A phase's SKIP lines, and the reasons of ctest tests that were skipped (read from the JUnit
# file ctest wrote with --output-junit), are printed under its line.

phase_log_file=""

phase_log() {
  phase_log_file=$1
  mkdir -p "$(dirname "$phase_log_file")"
  : >"$phase_log_file"
}

# The reasons of skipped tests in a ctest JUnit file: the test's own SKIP line, else the line
# after GoogleTest's "Skipped", else ctest's own word for it. A failure's output is what ctest
# prints itself (--output-on-failure, see show_failure), but of a skipped test ctest prints only
# "***Skipped" and its name, never its output or its reason: those are in the JUnit file alone.
junit_skips() {
  awk '
    function unxml(s) {
      gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s)
      gsub(/&apos;/, "\047", s); gsub(/&amp;/, "\\&", s); return s
    }
    /<testcase / {
      name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name)
      skipped = 0; reason = ""; ctest_reason = ""; after_skipped = 0; out = 0; next_line = 0
    }
    /<skipped message="/ {
      skipped = 1; ctest_reason = $0; sub(/.*<skipped message="/, "", ctest_reason)
      sub(/".*/, "", ctest_reason)
    }
    /<system-out>/ { out = 1; sub(/.*<system-out>/, "") }
    out && skipped && reason == "" {
      line = $0; sub(/<\/system-out>.*/, "", line)
      if (after_skipped && line != "") reason = line
      else if (line ~ /^SKIP:? /) { reason = line; sub(/^SKIP:? */, "", reason) }
      else if (line ~ /: Skipped$/) after_skipped = 1
      next_line = (reason ~ /:$/)
      if (next_line) next
    }
    # A reason that ends in a colon goes on with the first line of what it introduces.
    out && next_line {
      line = $0; sub(/<\/system-out>.*/, "", line)
      if (line != "") { reason = reason " " line; next_line = 0 }
    }
    /<\/system-out>/ { out = 0 }
    /<\/testcase>/ && skipped {
      printf "  SKIP %s: %s\n", name, unxml(reason != "" ? reason : ctest_reason)
    }
  ' "$1"
}

# The failing part of a phase's log: ctest's blocks of failed tests and its summary, else the
# lines from the first error on, else the end of the log.
show_failure() {
  local from=$1 section
  section=$(tail -n "+$from" "$phase_log_file")
  if grep -qE '\*\*\*(Failed|Exception|Timeout)|Failed +[0-9.]+ sec' <<<"$section"; then
    awk '
      /^ *[0-9]+\/[0-9]+ Test +#/ { show = ($0 ~ /\*\*\*(Failed|Exception|Timeout)|Failed +[0-9.]+ sec/) }
      /^The following tests FAILED:/ { show = 1 }
      /^ *Start +[0-9]+:/ { next }
      show
    ' <<<"$section" | head -n 200
  elif grep -qnE '(^| )(FAIL|FINDING|error|Error|ERROR)[: ]' <<<"$section"; then
    grep -nE '(^| )(FAIL|FINDING|error|Error|ERROR)[: ]' <<<"$section" | head -n 1 |
      cut -d: -f1 | { read -r first; tail -n "+$first" <<<"$section" | head -n 100; }
  else
    tail -n 40 <<<"$section"
  fi
}

run_phase() {
  local title=$1 junit=""
  shift
  if [ "${1:-}" = --junit ]; then
    junit=$2
    shift 2
  fi
  [ "${1:-}" = -- ] && shift
  local from started status elapsed passes
  from=$(($(wc -l <"$phase_log_file") + 1))
  started=$SECONDS
  printf '%s ... ' "$title"
  printf '\n==== %s: %s\n' "$title" "$*" >>"$phase_log_file"
  [ -n "$junit" ] && rm -f "$junit"
  set +e
  ("$@") >>"$phase_log_file" 2>&1 </dev/null
  status=$?
  set -e
  elapsed=$((SECONDS - started))
  # What ran: ctest's count of tests, or the number of PASS lines a script printed.
  local section count=""
  section=$(tail -n "+$from" "$phase_log_file")
  passes=$(grep -c '^PASS' <<<"$section" || true)
  if count=$(grep -oE 'tests failed out of [0-9]+' <<<"$section" | grep -oE '[0-9]+$'); then
    count="$count tests, "
  elif [ "$passes" -gt 0 ]; then
    count="$passes checks passed, "
  fi
  if [ "$status" -eq 0 ]; then
    echo "ok (${count}${elapsed} s)"
  else
    echo "FAILED (${count}${elapsed} s)"
  fi
  grep -E '^SKIP|: SKIP' <<<"$section" | sed 's/^/  /' || true
  [ -n "$junit" ] && [ -e "$junit" ] && junit_skips "$junit"
  if [ "$status" -ne 0 ]; then
    echo "---- the failing part of $phase_log_file:"
    show_failure "$from"
    echo "---- full log: $phase_log_file"
    exit "$status"
  fi
}
