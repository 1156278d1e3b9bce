#!/usr/bin/env bash
# GStreamer's LV2 element, a host that connects the controls and the output but never the MIDI
# input, plays the built bundle through gst-launch (it offers a port with scale points as a
# list of those values, so the controls are set to labelled ones): 20 buffers at 48000 Hz, written raw, which
# must be exact silence (no MIDI, no note); at 4000 Hz, a rate the plug-in refuses, the pipeline
# must end in GStreamer's own error, not a crash.
#   gstreamer_test.sh LV2_PATH
# Exits 77 (skipped) with a message where gst-launch or GStreamer's LV2 element is missing.
set -u
export LV2_PATH=$1
for tool in gst-launch-1.0 gst-inspect-1.0; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (Debian: gstreamer1.0-tools)"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A registry of our own: the element lists the plug-ins it finds on LV2_PATH when it is scanned.
export GST_REGISTRY=$work/registry.bin
if ! gst-inspect-1.0 lv2 >/dev/null 2>&1; then
  echo "SKIP: GStreamer's LV2 element is not installed (Debian: gstreamer1.0-plugins-bad)"
  exit 77
fi
element=urn-kx-vornelle
if ! gst-inspect-1.0 "$element" >"$work/inspect.log" 2>&1; then
  echo "FAIL: GStreamer's LV2 element does not list $element from $LV2_PATH"
  cat "$work/inspect.log"
  exit 1
fi

# -f: no fault handler of its own, which would wait for a debugger after a crash.
buffers=20
frames=1024  # the element's samples per buffer
timeout 30 gst-launch-1.0 -f -q "$element" num-buffers=$buffers samplesperbuffer=$frames \
  waveform=64 strength=0 volume=6 ! audio/x-raw,rate=48000,channels=1 ! filesink location="$work/out.raw" \
  >"$work/play.log" 2>&1
status=$?
if [ "$status" -ne 0 ]; then
  echo "FAIL: gst-launch exited with $status playing $element"
  cat "$work/play.log"
  exit 1
fi
bytes=$((buffers * frames * 4))  # 32-bit floats
size=$(stat -c %s "$work/out.raw")
if [ "$size" -ne "$bytes" ]; then
  echo "FAIL: $size bytes played, $bytes expected"
  exit 1
fi
if ! cmp -s -n "$bytes" "$work/out.raw" /dev/zero; then
  echo "FAIL: the instrument sounded without a note"
  exit 1
fi

# async=false: a sink that waits for its preroll can miss the end of a pipeline whose source
# failed to negotiate, and gst-launch then hangs after printing the error (1 run in 20 on a
# loaded machine); without the wait it always exits with the error.
timeout 30 gst-launch-1.0 -f -q "$element" num-buffers=$buffers \
  ! audio/x-raw,rate=4000,channels=1 ! fakesink async=false >"$work/refused.log" 2>&1
status=$?
if [ "$status" -ne 1 ]; then
  echo "FAIL: at 4000 Hz gst-launch exited with $status, not GStreamer's error (1)"
  cat "$work/refused.log"
  exit 1
fi
echo "GStreamer played $buffers buffers of silence at 48000 Hz and refused 4000 Hz cleanly"
