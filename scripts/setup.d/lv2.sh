# The LV2 instrument and its tests: the LV2 headers (with lv2_validate), lilv for the test host,
# lv2info, sord_validate (Debian's sordi), jalv on a JACK server with the dummy driver, and
# GStreamer's LV2 element (in plugins-bad) with gst-launch, a host that leaves ports unconnected.
need_packages pkg-config lv2-dev liblilv-dev lilv-utils sordi jalv jackd2 libjack-jackd2-dev \
  gstreamer1.0-plugins-bad gstreamer1.0-tools
