# The renderer's libraries: audio files, options, drawing (with a font for its
# labels), and abc2midi, whose MIDI files one of the renderer's tests plays.
need_packages pkg-config libsndfile1-dev libcli11-dev libcairo2-dev fonts-dejavu-core \
  abcmidi
