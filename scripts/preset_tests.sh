# preset_tests PRESET: builds the preset's tree (build/PRESET) and runs every test there, the
# skip reasons kept in build/PRESET/junit.xml where the phase line reads them. Sourced by the
# test phases that run the tests again in another build.
preset_tests() {
  local jobs
  source scripts/jobs.sh
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
  ctest --preset "$1" -j "$jobs" --output-junit "$PWD/build/$1/junit.xml"
}
