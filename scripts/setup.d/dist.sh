# The release files and their checks: help2man for the renderer's man page, dpkg-dev for the
# packages' dependencies, Debian's build flags and the changelog's check, zip, git in a checkout
# for the commit and its time (the unpacked source archive has its MANIFEST instead); unzip and
# lintian check them, pkg-config and python3 with numpy build and run programs against the library
# packages.
need_packages help2man dpkg-dev zip unzip lintian pkg-config python3 python3-numpy
if [ -e .git ]; then
  need_packages git
fi
# ./build.sh dist alone sets up only what the release files need beyond the renderer's
# libraries: the LV2 and Xlib headers, the two mingw-w64 cross compilers, lv2info for the
# checks, and emscripten where the tree archives the web page (not node's packages, the
# browser, Wine, JACK or the fuzzers).
if [ "${VORNELLE_SETUP:-}" = dist ]; then
  need_packages lv2-dev libx11-dev lilv-utils g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  if [ -e web/make_site_zip.sh ]; then
    need_packages emscripten
  fi
fi
