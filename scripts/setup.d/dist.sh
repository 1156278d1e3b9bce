# The release files and their checks: help2man for the renderer's man page, dpkg-dev for the
# package's dependencies and Debian's build flags, zip, git for the commit's time and the source
# archive; unzip and lintian check them.
need_packages help2man dpkg-dev zip git unzip lintian
# ./build.sh dist alone sets up only what the release files need beyond the renderer's
# libraries: the LV2 and Xlib headers, the two mingw-w64 cross compilers, lv2info for the
# checks, and emscripten where the tree archives the web page (not node's packages, the
# browser, Wine, JACK or the fuzzers).
if [ "${VORNELLE_SETUP:-}" = dist ]; then
  need_packages pkg-config lv2-dev libx11-dev lilv-utils g++-mingw-w64-i686-posix \
    g++-mingw-w64-x86-64-posix
  if [ -e web/make_site_zip.sh ]; then
    need_packages emscripten
  fi
fi
