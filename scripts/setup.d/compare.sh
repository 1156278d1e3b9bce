# bench/compare's packages: FluidSynth and a small General MIDI soundfont to time it with.
# Only bench/compare installs them; the build and the tests never need them.
compare_packages() {
  need_packages fluidsynth timgm6mb-soundfont
}
