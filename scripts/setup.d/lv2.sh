# The LV2 instrument and its tests: the LV2 headers (with lv2_validate), lilv for the test host,
# lv2info, sord_validate (Debian's sordi), and jalv on a JACK server with the dummy driver.
need_packages pkg-config lv2-dev liblilv-dev lilv-utils sordi jalv jackd2 libjack-jackd2-dev
