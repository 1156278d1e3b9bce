#!/usr/bin/env bash
# Builds kx vornelle and runs its demo, its tests or its release.
#   ./build.sh demo   install and build only the renderer and the machine library, render the demo
#   ./build.sh test   install and build everything and run every test (log: build/test.log)
#   ./build.sh dist   install what the release files need, build them into dist/ and check them
#   ./build.sh web    install what the web page needs, build it and serve it on 127.0.0.1:8000
#   ./build.sh NAME   the full set-up, then scripts/NAME.sh (a further command)
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
source scripts/phases.sh

source scripts/jobs.sh
command=${1:-demo}

# A further command is a program of its own in scripts/ (the sourced helpers are not
# executable); the name may not lead outside scripts/.
case "$command" in
  demo | test | dist) ;;
  *)
    if ! [[ "$command" =~ ^[a-z][a-z0-9-]*$ && -x "scripts/$command.sh" ]]; then
      echo "usage: $0 demo|test|dist|web" >&2
      exit 2
    fi
    ;;
esac

# Each part of the project names the Debian packages it needs in scripts/setup.d/; the demo
# needs only the compilers and the renderer's libraries, the web page only its own tools.
if [ "$command" = demo ]; then
  export VORNELLE_SETUP=demo
  need_packages cmake g++ make
  source scripts/setup.d/renderer.sh
elif [ "$command" = dist ]; then
  export VORNELLE_SETUP=dist
  need_packages cmake g++ make binutils
  source scripts/setup.d/renderer.sh
  source scripts/setup.d/dist.sh
elif [ "$command" = web ]; then
  need_packages cmake g++ make
  source scripts/setup.d/web.sh
else
  need_packages cmake g++ make libgtest-dev libbenchmark-dev binutils
  for step in scripts/setup.d/*.sh; do
    [ -e "$step" ] && source "$step"
  done
fi

# The release tree, and further builds (other targets, other platforms) in scripts/build.d/.
build_all() {
  run_phase "building the release tree (build/release)" -- \
    sh -c 'cmake --preset release && cmake --build --preset release -j "$1"' sh "$jobs"
  for step in scripts/build.d/*.sh; do
    [ -e "$step" ] && run_phase "$(phase_title build "$(basename "$step" .sh)")" -- source "$step"
  done
}

# What each further build in scripts/build.d/ or test run in scripts/test.d/ does, said before
# it starts.
phase_title() {
  local corpora=(fuzz/corpus/*/)
  case "$1 $2" in
    "build windows") echo "building the Windows DLLs (build/windows*)" ;;
    "test dist") echo "release files in dist/, and their checks" ;;
    "test format") echo "source formatting (clang-format --dry-run -Werror)" ;;
    "test fuzz") echo "fuzzing ${#corpora[@]} targets for ${FUZZ_SECONDS:-60} s each" ;;
    "test debug") echo "building and running every test in the debug build (build/debug)" ;;
    "test sanitizers") echo "building and running every test under ASan and UBSan (build/asan)" ;;
    "test wine") echo "the Windows DLLs under Wine" ;;
    "test web") echo "the web page: its module under node, the page in headless Chromium" ;;
    "build "*) echo "building $2" ;;
    *) echo "$2 tests" ;;
  esac
}

case "$command" in
  demo)
    phase_log build/demo.log
    run_phase "building vornelle-render and the machine library (build/demo)" -- \
      sh -c 'cmake --preset demo && cmake --build --preset demo -j "$1"' sh "$jobs"
    echo "rendering examples/demo.mid"
    ./scripts/demo.sh build/demo
    ;;
  test)
    phase_log build/test.log
    echo "full log: build/test.log"
    build_all
    run_phase "release tests (ctest)" --junit "$PWD/build/release/junit.xml" -- \
      ctest --preset release -j "$jobs" --output-junit "$PWD/build/release/junit.xml"
    for step in scripts/test.d/*.sh; do
      [ -e "$step" ] || continue
      name=$(basename "$step" .sh)
      # The sanitizer and debug tests' ctest keeps its skip reasons where the release tests' does.
      junit=()
      [ "$name" = sanitizers ] && junit=(--junit "$PWD/build/asan/junit.xml")
      [ "$name" = debug ] && junit=(--junit "$PWD/build/debug/junit.xml")
      run_phase "$(phase_title test "$name")" "${junit[@]}" -- bash "$step" build/release
    done
    echo "all tests passed"
    ;;
  dist)
    # Every release file, then the same checks as the test command's release phase; the demo's
    # build, without Debian's flags, is the renderer the package's is held to sample for sample.
    phase_log build/dist.log
    echo "full log: build/dist.log"
    run_phase "building the reference renderer and machine library (build/demo)" -- \
      sh -c 'cmake --preset demo && cmake --build --preset demo -j "$1"' sh "$jobs"
    run_phase "release files in dist/, and their checks" -- \
      env VORNELLE_DIST_ALL=1 bash scripts/test.d/dist.sh build/demo
    echo "the release files are in dist/"
    ;;
  *)
    exec "./scripts/$command.sh"
    ;;
esac
