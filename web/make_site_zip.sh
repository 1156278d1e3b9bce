#!/usr/bin/env bash
# Writes the built site (SITE_DIR, e.g. build/web/site) as a zip for any static host, with the
# project's LICENSE and NOTICES (which hold the licences of the runtime libraries the WebAssembly
# module links) beside index.html:
#   web/make_site_zip.sh SITE_DIR ZIP_PATH
# The same site always gives the same bytes: entries sorted by name, one fixed time stamp
# (SOURCE_DATE_EPOCH when set), no owners or extra fields. Needs zip (Debian: zip).
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 SITE_DIR ZIP_PATH" >&2
  exit 2
fi
site=$1
zip_path=$2
tree=$(dirname "$0")/..
if [ ! -f "$site/index.html" ]; then
  echo "$site: no index.html, not a built site (cmake --build --preset web)" >&2
  exit 1
fi
if ! command -v zip >/dev/null; then
  echo "writing the site's zip needs zip (Debian: apt-get install zip)" >&2
  exit 1
fi
# 2000-01-01 00:00 UTC unless the release names its own time.
stamp=${SOURCE_DATE_EPOCH:-946684800}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/site"
cp -R "$site/." "$work/site/"
cp "$tree/LICENSE" "$tree/NOTICES" "$work/site/"
# Modes and times as fixed as the names: the zip stores both.
find "$work/site" -type d -exec chmod 0755 {} +
find "$work/site" -type f -exec chmod 0644 {} +
find "$work/site" -exec touch -h -d "@$stamp" {} +
out=$(realpath -m "$zip_path")
mkdir -p "$(dirname "$out")"
rm -f "$work/site.zip"
# -X: no extra attributes (owners, precise times); -D: no directory entries; names from stdin,
# sorted in the C locale. TZ fixes the DOS time zip stores.
(cd "$work/site" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | TZ=UTC zip -q -X -D -@ "$work/site.zip")
mv -f "$work/site.zip" "$out"
