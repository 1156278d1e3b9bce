# The LV2 instrument and its tests: the LV2 headers (with lv2_validate), lilv for the test host,
# lv2info, sord_validate (Debian's sordi), jalv on a JACK server with the dummy driver, and
# GStreamer's LV2 element (in plugins-bad) with gst-launch, a host that leaves ports unconnected.
need_packages pkg-config lv2-dev liblilv-dev lilv-utils sordi jalv jackd2 libjack-jackd2-dev \
  gstreamer1.0-plugins-bad gstreamer1.0-tools
# Its window: Xlib and Cairo (with a font to draw the texts); its tests drive it on a virtual
# display (xvfb-run needs xauth) with input sent through XTEST, and open it in jalv.gtk3 (in
# Debian's jalv package).
need_packages libx11-dev libcairo2-dev fonts-dejavu-core
need_test_packages libxtst-dev xvfb xauth
