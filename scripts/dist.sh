#!/usr/bin/env bash
# Writes the release files into dist/: the Windows archives (32- and 64-bit DLL), the Debian
# package, the LV2 bundle for other distributions, and SHA256SUMS over them.
#   scripts/dist.sh             every file or a failure naming what is missing
#   scripts/dist.sh --partial   what this machine can build; each file left out gets a SKIP line
# SOURCE_DATE_EPOCH (default: the last commit's time) dates the changelog and the archives' files.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${VORNELLE_JOBS:-$(nproc 2>/dev/null || echo 2)}
partial=0
case "${1:-}" in
  "") ;;
  --partial) partial=1 ;;
  *)
    echo "usage: $0 [--partial]" >&2
    exit 2
    ;;
esac

# A file that cannot be built: a failure, or with --partial a SKIP line saying why.
missing() {
  if [ "$partial" -eq 1 ]; then
    echo "SKIP $1"
  else
    echo "dist: cannot write $1" >&2
    exit 1
  fi
}

# The first of a cross compiler's names that exists (Debian installs the thread flavours).
have_compiler() {
  local flavour
  for flavour in "" -posix -win32; do
    command -v "$1-g++$flavour" >/dev/null && return 0
  done
  return 1
}

have_preset() {
  cmake --list-presets 2>/dev/null | grep -q "^ *\"$1\""
}

export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
export TZ=UTC
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# step TITLE COMMAND...: says what it does, runs quietly, and shows the output when it fails.
step() {
  echo "$1"
  shift
  if ! "$@" >"$work/step.log" 2>&1; then
    cat "$work/step.log" >&2
    echo "dist: failed: $*" >&2
    exit 1
  fi
}

step "building the release tree under /usr (build/dist)" \
  sh -c 'cmake --preset dist && cmake --build --preset dist -j "$1"' sh "$jobs"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/dist/CMakeCache.txt)
deb_arch=$(dpkg --print-architecture)
machine=$(uname -m)

out=$PWD/dist
rm -rf "$out"
mkdir -p "$out"
written=()

# windows_zip ARCH PRESET TOOL_PREFIX: the DLL of the preset's build, stripped, with its README
# and the licence. Text files get Windows line ends.
windows_zip() {
  local arch=$1 preset=$2 prefix=$3
  local name="kx-vornelle-$version-windows-$arch.zip"
  if ! have_compiler "$prefix"; then
    local cpu=${prefix%%-*}
    missing "$name: no $prefix compiler (Debian: g++-mingw-w64-${cpu//_/-}-posix)"
    return 0
  fi
  if ! have_preset "$preset"; then
    # The compiler is here, so a missing build description is a fault of this tree.
    missing "$name: the $prefix compiler is installed but CMakePresets.json has no '$preset' preset"
    return 0
  fi
  step "building the $arch DLL (build/$preset)" \
    sh -c 'cmake --preset "$1" && cmake --build --preset "$1" -j "$2"' sh "$preset" "$jobs"
  local stage="$work/$arch"
  mkdir -p "$stage"
  local dll="build/$preset/kx vornelle.dll"
  # The very file the Wine tests run on when the build strips it; otherwise a stripped copy.
  if "$prefix-objdump" -h "$dll" | grep -q '\.debug'; then
    "$prefix-strip" -o "$stage/kx vornelle.dll" "$dll"
  else
    cp "$dll" "$stage/kx vornelle.dll"
  fi
  cp "build/dist/package/README-windows-$arch.txt" "$stage/README.txt"
  cp LICENSE "$stage/LICENSE"
  touch -d "@$SOURCE_DATE_EPOCH" "$stage"/*
  (cd "$stage" && zip -q -X "$out/$name" "kx vornelle.dll" && zip -q -X -l "$out/$name" README.txt LICENSE)
  written+=("$name")
}

windows_zip x86 windows i686-w64-mingw32
windows_zip x64 windows64 x86_64-w64-mingw32

# The Debian package, its dependencies computed from the binaries by dpkg-shlibdeps.
step "making the Debian package (CPack)" sh -c 'cd build/dist && cpack -G DEB'
deb="kx-vornelle_${version}_${deb_arch}.deb"
cp "build/dist/cpack/$deb" "$out/"
written+=("$deb")

# The LV2 bundle alone, stripped as in the package, with the licence inside it.
step "packing the LV2 bundle" env DESTDIR="$work/root" cmake --install build/dist --strip
bundle="$work/root/usr/lib/lv2/kx-vornelle.lv2"
cp LICENSE "$bundle/LICENSE"
tarball="kx-vornelle-$version-lv2-linux-$machine.tar.gz"
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
  -C "$(dirname "$bundle")" -cf - kx-vornelle.lv2 | gzip -9n >"$out/$tarball"
written+=("$tarball")

(cd "$out" && sha256sum -- "${written[@]}" >SHA256SUMS)
for name in "${written[@]}" SHA256SUMS; do echo "dist/$name"; done
