#!/usr/bin/env bash
# The Windows DLL's tests: its export, import and section tables, then the Wine host against it
# (info record, version resource, slots with the stack or the registers they must keep, many
# machines, rand, the scenario held against the Linux library, the stored render runs, the About
# box). The 32-bit and the
# 64-bit DLL alike: the DLL's own header says which it is, and so which objdump, Wine loader and
# prefix the run takes.
#   tests/host/wine/run.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR
# Wine boots once per run, in a fresh prefix inside the Windows build folder, under xvfb-run
# when an X server can be started there (without one, only the About box is skipped).
set -uo pipefail

if [ "${1:-}" = "--inner" ]; then
  inner=1
  shift
else
  inner=0
fi
if [ $# -ne 2 ]; then
  echo "usage: $0 WINDOWS_BUILD_DIR LINUX_BUILD_DIR" >&2
  exit 2
fi
win_dir=$(realpath "$1")
# The stored sound the DLL's render runs are held against.
golden=$(realpath "$(dirname "$0")/../../golden/renders.txt")
linux_dir=$(realpath "$2")
dll="$win_dir/kx vornelle.dll"
host="$win_dir/tests/host/wine/wine_host.exe"
work="$win_dir/wine-tests"

# The machine field of the PE header, whose offset the DOS header holds at byte 60.
pe_machine() {
  local pe
  pe=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ')
  [ -n "$pe" ] && od -An -tx2 -j$((pe + 4)) -N2 "$1" | tr -d ' '
}
case "$(pe_machine "$dll")" in
  014c)
    bits=32 format=pei-i386 objdump=i686-w64-mingw32-objdump wine_arch=win32 calls=stack
    wine_loader=$(command -v wine) wine_packages="wine wine32:i386"
    ;;
  8664)
    bits=64 format=pei-x86-64 objdump=x86_64-w64-mingw32-objdump wine_arch=win64
    calls="kept registers"
    # Debian keeps the 64-bit loader out of PATH; "wine" would take the 32-bit one.
    wine_loader=$(command -v wine64 || ls /usr/lib/wine/wine64 2>/dev/null) wine_packages=wine64
    ;;
  *)
    echo "FAIL $dll is not a 32-bit or 64-bit x86 Windows DLL" >&2
    exit 1
    ;;
esac

failures=0
pass() { echo "PASS $1"; }
fail() {
  echo "FAIL $1"
  failures=$((failures + 1))
}
skip() { echo "SKIP $1"; }

# Wine's own paths: drive Z: is the Unix root in every prefix.
winpath() { local p=${1//\//\\}; echo "Z:$p"; }

check_tables() {
  local dump exports imports name
  if ! dump=$("$objdump" -p "$dll"); then
    fail "tables: $objdump cannot read $dll"
    return
  fi
  if ! grep -q "file format $format\$" <<<"$dump"; then
    fail "tables: $dll is not a $format file"
  fi
  # The export names, undecorated, and nothing else.
  exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" |
    sed -n 's/^\s*\[ *[0-9]*\] //p' | sort | tr '\n' ' ')
  if [ "$exports" = "CreateMachine GetInfo " ]; then
    pass "exports: $exports"
  else
    fail "exports are '$exports', expected exactly CreateMachine GetInfo"
  fi
  # Only system DLLs present on every Windows: no compiler runtime DLL may be needed.
  imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$dump" | sort -f | tr '\n' ' ')
  for name in $imports; do
    case "${name,,}" in
      kernel32.dll | user32.dll | msvcrt.dll) ;;
      *) fail "imports $name (only KERNEL32, USER32 and msvcrt are allowed)" ;;
    esac
  done
  if grep -qE '^\s+[0-9a-f]+\s+[0-9]+\s+MessageBoxA$' <<<"$dump"; then
    pass "imports: $imports(MessageBoxA from USER32)"
  else
    fail "MessageBoxA is not imported (imports: $imports)"
  fi
  # The version resource (type 16) is there; the Wine host reads its contents.
  if sed -n '/Resource Directory section/,/^$/p' <<<"$dump" | grep -q 'Entry: ID: 0x000010,'; then
    pass "resources: a version resource"
  else
    fail "resources: no version resource"
  fi
  # What ships is stripped: no debug sections.
  local debug
  debug=$("$objdump" -h "$dll" | awk '$2 ~ /^\.debug/ {print $2}' | tr '\n' ' ')
  if [ -z "$debug" ]; then
    pass "stripped: no debug sections, $(stat -c %s "$dll") bytes"
  else
    fail "not stripped: $debug"
  fi
}

# The engine's own code does its floating point in SSE2 registers. The x87 unit may only carry
# values across calls (the 32-bit ABI returns floats and doubles in st0) and convert 64-bit
# integers, so loads, stores and integer loads are all that may appear (on 64-bit Windows, where
# SSE2 is the ABI's own, none should); the C library's own functions are not looked at.
check_sse2() {
  local objects x87
  objects=$(find "$win_dir/CMakeFiles" -path '*vornelle_*.dir*' -name '*.obj')
  if [ -z "$objects" ]; then
    fail "sse2: no engine objects under $win_dir/CMakeFiles"
    return
  fi
  # shellcheck disable=SC2086
  x87=$("$objdump" -d --no-show-raw-insn $objects | awk -F'\t' 'NF >= 2 {print $2}' |
    awk '{print $1}' | grep -E '^f' | grep -vE '^(fld|fst|fild)[a-z]*$' | sort -u | tr '\n' ' ')
  if [ -z "$x87" ]; then
    pass "sse2: no x87 arithmetic in the engine's $(wc -w <<<"$objects") objects"
  else
    fail "sse2: x87 arithmetic in the engine: $x87"
  fi
}

# Runs the Wine host in one of its modes, with a time limit; its output goes to the log.
run_host() {
  local mode=$1
  shift
  timeout 120 "$wine_loader" "$host" "$mode" "$(winpath "$dll")" "$@" >"$work/$mode.log" 2>&1
}

show_log() { sed 's/\r$//; s/^/    /' "$work/$1.log"; }

about_box() {
  local pid id waited
  if [ "${VORNELLE_XVFB:-}" != 1 ] || ! xdotool getdisplaygeometry >/dev/null 2>&1; then
    skip "about box: no X server could be started (xvfb-run and xdotool are needed)"
    return
  fi
  "$wine_loader" "$host" about "$(winpath "$dll")" >"$work/about.log" 2>&1 &
  pid=$!
  id=$(timeout 30 xdotool search --sync --name '^About kx vornelle$' 2>/dev/null | head -n 1)
  if [ -z "$id" ]; then
    fail "about box: no window captioned 'About kx vornelle' appeared"
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    show_log about
    return
  fi
  # RunCommand(0) must block while the box is open.
  sleep 1
  if ! kill -0 "$pid" 2>/dev/null; then
    fail "about box: RunCommand returned while its box was still open"
  fi
  # Focus the box and press Return on its one button, as a user would.
  xdotool windowfocus --sync "$id" >/dev/null 2>&1
  xdotool key Return >/dev/null 2>&1
  for waited in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    fail "about box: RunCommand did not return after the box was closed"
    kill "$pid" 2>/dev/null
  fi
  if wait "$pid"; then
    pass "about box"
  else
    fail "about box"
  fi
  show_log about
}

inner() {
  mkdir -p "$work"
  echo started >"$work/inner-started"
  export WINEPREFIX="$win_dir/wineprefix" WINEARCH=$wine_arch WINEDEBUG=-all
  # Processes Wine starts itself (wineboot's) take the same 64-bit loader.
  [ $bits = 64 ] && export WINELOADER=$wine_loader
  # No Mono or Gecko: nothing here needs them, and their installers would stall the boot.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  # One server for every step of this run, ended when the run ends (or 10 s after its last
  # client, should the run be cut short).
  wineserver -p10
  trap 'wineserver -k 2>/dev/null' EXIT
  local started=$SECONDS
  if ! timeout 180 "$wine_loader" wineboot -i >"$work/boot.log" 2>&1; then
    fail "wine: the prefix did not boot"
    sed 's/^/    /' "$work/boot.log"
    return
  fi
  echo "wine: $bits-bit prefix booted in $((SECONDS - started)) s"

  if run_host check; then pass "wine host: info, version, 19 slots, $calls, machines, rand"; else
    fail "wine host: info, version, 19 slots, $calls, machines, rand"
  fi
  show_log check

  if run_host render "$(winpath "$work/windows.render")"; then
    pass "wine host: scenario rendered"
    if "$linux_dir/tests/host/wine/compare_renders" "$work/linux.render" "$work/windows.render" \
      >"$work/compare.log"; then
      pass "windows and linux renders agree"
    else
      fail "windows and linux renders differ"
    fi
    sed 's/^/    /' "$work/compare.log"
  else
    fail "wine host: scenario"
    show_log render
  fi

  if run_host golden "$(winpath "$golden")"; then
    pass "wine host: render runs give the stored sound (tests/golden/renders.txt)"
  else
    fail "wine host: render runs differ from the stored sound"
  fi
  show_log golden

  about_box
}

if [ $inner = 1 ]; then
  inner
  exit $((failures > 0))
fi

for file in "$dll" "$host" "$linux_dir/kx vornelle.so" "$linux_dir/tests/host/wine/linux_render" \
  "$linux_dir/tests/host/wine/compare_renders"; do
  if [ ! -e "$file" ]; then
    echo "FAIL missing $file" >&2
    exit 1
  fi
done
mkdir -p "$work"
rm -f "$work"/*.render "$work"/*.log "$work/inner-started"
check_tables
check_sse2

# The Linux library's render of the scenario, and a check that the comparison can fail.
if "$linux_dir/tests/host/wine/linux_render" "$linux_dir/kx vornelle.so" "$work/linux.render"; then
  sed '0,/^00000000$/s//00000001/' "$work/linux.render" >"$work/altered.render"
  if "$linux_dir/tests/host/wine/compare_renders" "$work/linux.render" "$work/altered.render" \
    >/dev/null; then
    fail "compare_renders accepts a render with one sample changed"
  fi
else
  fail "linux host: scenario"
fi

if [ -z "$wine_loader" ]; then
  skip "wine tests: no $bits-bit Wine is installed (Debian: $wine_packages)"
elif command -v xvfb-run >/dev/null; then
  before=$failures
  VORNELLE_XVFB=1 xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" --inner "$win_dir" \
    "$linux_dir" || failures=$((failures + 1))
  if [ ! -e "$work/inner-started" ]; then
    echo "xvfb-run could not start an X server; running without one"
    failures=$before
    bash "$0" --inner "$win_dir" "$linux_dir" || failures=$((failures + 1))
  fi
else
  bash "$0" --inner "$win_dir" "$linux_dir" || failures=$((failures + 1))
fi

if [ $failures -gt 0 ]; then
  echo "wine tests ($bits-bit DLL): FAILED"
  exit 1
fi
echo "wine tests ($bits-bit DLL): passed"
