#!/usr/bin/env bash
# Writes the release files into dist/: the Windows archives (32- and 64-bit DLL), the Debian
# packages, the LV2 bundle for other distributions, the web page's archive where the tree can
# build it, the source archive, the release notes and the third-party notices, and SHA256SUMS
# over them. Runs in a git checkout and in the unpacked source archive alike.
#   scripts/dist.sh             every file or a failure naming what is missing
#   scripts/dist.sh --partial   what this machine can build; each file left out gets a SKIP line
#   scripts/dist.sh --linux     the Debian packages and the LV2 tarball alone
# SOURCE_DATE_EPOCH (default: the commit's time, from git or from the archive's MANIFEST) dates
# the changelog, the man page and every file in the archives, so that the same commit built in
# any folder, from the checkout or from its source archive, gives the same files.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
source scripts/source_tree.sh
partial=0
linux_only=0
for option in "$@"; do
  case "$option" in
    --partial) partial=1 ;;
    --linux) linux_only=1 ;;
    *)
      echo "usage: $0 [--partial] [--linux]" >&2
      exit 2
      ;;
  esac
done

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

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(source_time) || exit 1
fi
if ! [[ "$SOURCE_DATE_EPOCH" =~ ^[0-9]+$ ]]; then
  echo "dist: SOURCE_DATE_EPOCH '$SOURCE_DATE_EPOCH' is not a time in seconds" >&2
  exit 1
fi
export SOURCE_DATE_EPOCH
export TZ=UTC LC_ALL=C.UTF-8
# As dpkg-buildpackage does: the files this writes are readable by all whatever the caller's umask.
umask 022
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

# touch_tree DIR: every file and folder below DIR dated SOURCE_DATE_EPOCH.
touch_tree() {
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# Debian's build flags for every Linux binary of the release, as a Debian package build gets
# them: the stack protector, _FORTIFY_SOURCE, RELRO with BIND_NOW, PIE, and the source folder
# mapped to "." in anything the compiler writes down. The release build type's optimisation
# follows them and wins; the project's own flags (-ffp-contract=off and the rest) still hold, so
# the engine computes what it computed before. CMake reads no CPPFLAGS: the preprocessor's flags
# go into both compilers' flags. Passed on the command line, they also replace a cached value.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
linux_flags=(
  "-DCMAKE_C_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)"
  "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
  "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)"
  "-DCMAKE_SHARED_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)"
  "-DCMAKE_MODULE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)"
)
step "building the release tree under /usr with Debian's build flags (build/dist)" \
  sh -c 'jobs=$1; shift; cmake --preset dist "$@" && cmake --build --preset dist -j "$jobs"' \
  sh "$jobs" "${linux_flags[@]}"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/dist/CMakeCache.txt)
machine=$(uname -m)

out=$PWD/dist
rm -rf "$out"
mkdir -p "$out"
written=()

# windows_text SOURCE TARGET: a text file for Windows users, with Windows line ends.
windows_text() {
  sed 's/\r*$/\r/' "$1" >"$2"
}

# windows_zip ARCH PRESET TOOL_PREFIX: the DLL of the preset's build, stripped, with its README,
# the licence and the notices.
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
  windows_text "build/dist/package/README-windows-$arch.txt" "$stage/README.txt"
  windows_text LICENSE "$stage/LICENSE.txt"
  windows_text NOTICES "$stage/NOTICES.txt"
  # The zip keeps each file's mode: the same whatever the DLL's build or the checkout's umask.
  chmod 0644 "$stage"/*
  touch_tree "$stage"
  (cd "$stage" && zip -q -X "$out/$name" "kx vornelle.dll" README.txt LICENSE.txt NOTICES.txt)
  written+=("$name")
}

if [ "$linux_only" -eq 0 ]; then
  windows_zip x86 windows i686-w64-mingw32
  windows_zip x64 windows64 x86_64-w64-mingw32
fi

# The Debian packages, their dependencies computed from the binaries by dpkg-shlibdeps: the
# renderer and instrument, the C interface's library and its development files, and the Python
# module where the tree has it.
rm -rf build/dist/cpack
step "making the Debian packages (CPack)" sh -c 'cd build/dist && cpack -G DEB'
# CPack runs ldconfig from a shared library package's maintainer scripts; Debian has dpkg run it
# once per installation instead, by the ldconfig trigger. Such a package is packed again with the
# trigger and without the scripts.
ldconfig_trigger() {
  local tree="$work/package"
  rm -rf "$tree"
  dpkg-deb -R "$1" "$tree"
  rm "$tree/DEBIAN/postinst" "$tree/DEBIAN/postrm"
  echo "activate-noawait ldconfig" >"$tree/DEBIAN/triggers"
  dpkg-deb --root-owner-group -Zxz --build "$tree" "$1"
}
for deb in build/dist/cpack/*.deb; do
  if dpkg-deb --ctrl-tarfile "$deb" | tar -xOf - ./postinst 2>/dev/null | grep -qx $'\tldconfig'; then
    step "the ldconfig trigger in $(basename "$deb")" ldconfig_trigger "$deb"
  fi
  cp "$deb" "$out/"
  written+=("$(basename "$deb")")
done

# The LV2 bundle alone, stripped as in the package, with its README, the licence and the notices.
step "packing the LV2 bundle" env DESTDIR="$work/root" cmake --install build/dist --strip
bundle="$work/root/usr/lib/lv2/kx-vornelle.lv2"
cp build/dist/package/README-lv2.txt "$bundle/README"
cp LICENSE NOTICES "$bundle/"
tarball="kx-vornelle-$version-lv2-linux-$machine.tar.gz"
# tar_gz FOLDER NAME OUTPUT: FOLDER/NAME as a tarball that depends on nothing but the files' names,
# contents and whether they are programs: sorted, one owner, one time, modes rw-r--r-- or rwxr-xr-x.
tar_gz() {
  tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
    --mode=a+rX,go-w --format=gnu -C "$1" -cf - "$2" | gzip -9n >"$3"
}
tar_gz "$(dirname "$bundle")" kx-vornelle.lv2 "$out/$tarball"
written+=("$tarball")

if [ "$linux_only" -eq 0 ]; then
  # The web page as a static site, where the tree has its archive script: the WebAssembly
  # module needs emscripten; node, npm and the browser serve only the page's tests.
  if [ -e web/make_site_zip.sh ]; then
    site_zip="kx-vornelle-$version-web.zip"
    if command -v emcc >/dev/null; then
      step "building the web page (build/web)" \
        sh -c 'cmake --preset web && cmake --build --preset web --target vornelle_site -j "$1"' \
        sh "$jobs"
      step "packing the web page" bash web/make_site_zip.sh build/web/site "$out/$site_zip"
      written+=("$site_zip")
    else
      missing "$site_zip: no emscripten (Debian: emscripten)"
    fi
  fi

  # The source of the commit the files are built from, with its MANIFEST: the commit, its time
  # and its files, from which the unpacked archive builds these same files again without git.
  # From the unpacked archive, the source archive is written again from the files MANIFEST
  # lists, and is the same bytes too.
  source_archive="kx-vornelle-$version.tar.gz"
  source_dir="$work/source/kx-vornelle-$version"
  mkdir -p "$source_dir"
  if source_is_checkout; then
    if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
      echo "note: the source archive holds the last commit, without the tree's uncommitted changes"
    fi
    git archive --format=tar HEAD | tar -xf - -C "$source_dir"
    if [ "$(git ls-tree -r -z --name-only HEAD | tr -cd '\n' | wc -c)" -ne 0 ]; then
      echo "dist: a file name of the commit holds a line end, which MANIFEST cannot list" >&2
      exit 1
    fi
    commit_files=$(git ls-tree -r -z --name-only HEAD | tr '\0' '\n')
    {
      echo "# The source of kx vornelle $version: its commit, the commit's time and its files."
      echo "commit $(git rev-parse HEAD)"
      echo "time $(source_time)"
      sed 's/^/file /' <<<"$commit_files"
    } >"$source_dir/$source_manifest"
  else
    source_files | tar --verbatim-files-from -T - -cf - | tar -xf - -C "$source_dir"
    cp "$source_manifest" "$source_dir/"
  fi
  tar_gz "$work/source" "kx-vornelle-$version" "$out/$source_archive"
  written+=("$source_archive")
  cp NEWS.md NOTICES "$out/"
  written+=(NEWS.md NOTICES)
fi

(cd "$out" && sha256sum -- "${written[@]}" >SHA256SUMS)
for name in "${written[@]}" SHA256SUMS; do echo "dist/$name"; done
