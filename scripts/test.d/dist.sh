#!/usr/bin/env bash
# The release files as a user gets them: writes dist/ (scripts/dist.sh --partial), then checks
# the Windows archives' contents and DLLs, the Debian package with lintian and from an unpacked
# root, the LV2 tarball's contents and dependencies, and the checksums.
#   scripts/test.d/dist.sh LINUX_BUILD_DIR   (default build/release: the renderer the package's
#                                             own is held to)
set -uo pipefail
cd "$(dirname "$0")/../.."
linux_dir=${1:-build/release}

failures=0
pass() { echo "PASS $1"; }
fail() {
  echo "FAIL $1"
  failures=$((failures + 1))
}

# The same date as scripts/dist.sh's, so that a DLL stripped here matches one stripped there.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
if ! scripts/dist.sh --partial; then
  echo "FAIL scripts/dist.sh --partial"
  exit 1
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/dist/CMakeCache.txt)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The shared objects a plug-in for any distribution may need: the C and C++ runtimes.
runtime_libraries=" libc.so.6 libm.so.6 libstdc++.so.6 libgcc_s.so.1 ld-linux-x86-64.so.2 "

# check_zip ARCH PRESET TOOL_PREFIX PE_FORMAT
check_zip() {
  local arch=$1 preset=$2 prefix=$3 format=$4
  local zip="dist/kx-vornelle-$version-windows-$arch.zip"
  # scripts/dist.sh has said why with a SKIP line.
  [ -e "$zip" ] || return 0
  local listing
  listing=$(unzip -Z1 "$zip" | LC_ALL=C sort | tr '\n' '|')
  if [ "$listing" = "LICENSE|README.txt|kx vornelle.dll|" ]; then
    pass "$arch zip: exactly kx vornelle.dll, README.txt and LICENSE"
  else
    fail "$arch zip lists '$listing'"
  fi
  local dir="$work/$arch"
  unzip -q -d "$dir" "$zip"
  local dll="$dir/kx vornelle.dll" built="build/$preset/kx vornelle.dll" dump
  dump=$("$prefix-objdump" -h "$dll")
  if ! grep -q "file format $format" <<<"$dump"; then
    fail "$arch zip: the DLL is not $format"
  elif grep -q '\.debug' <<<"$dump"; then
    fail "$arch zip: the DLL keeps debug sections"
  else
    pass "$arch zip: a stripped $format DLL"
  fi
  # The Wine tests run on the build's file; the archive must hold that very file.
  if cmp -s "$dll" "$built"; then
    pass "$arch zip: the DLL is $built, the file the Wine tests run on"
  elif "$prefix-strip" -o "$work/$arch-stripped.dll" "$built" && cmp -s "$dll" "$work/$arch-stripped.dll"; then
    pass "$arch zip: the DLL is $built stripped ($built itself still has its symbols)"
  else
    fail "$arch zip: the DLL is not $built"
  fi
  if tr -d '\r' <"$dir/LICENSE" | cmp -s - LICENSE && grep -q $'\r$' "$dir/README.txt"; then
    pass "$arch zip: LICENSE and README.txt with Windows line ends"
  else
    fail "$arch zip: LICENSE differs from the repository's or the text files keep Unix line ends"
  fi
}

check_zip x86 windows i686-w64-mingw32 pei-i386
check_zip x64 windows64 x86_64-w64-mingw32 pei-x86-64

deb="dist/kx-vornelle_${version}_$(dpkg --print-architecture).deb"
# Tags of every level are shown; only errors fail.
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1
lintian_status=$?
lintian_out=$(grep -v 'running with root privileges' "$work/lintian.log")
[ -n "$lintian_out" ] && echo "$lintian_out"
if [ "$lintian_status" -eq 0 ] && ! grep -q '^E:' <<<"$lintian_out"; then
  pass "deb: lintian reports no errors ($(grep -c '^W:' <<<"$lintian_out") warnings)"
else
  fail "deb: lintian reports errors"
fi

contents=$(dpkg-deb -c "$deb" | sed 's/^.* \.\//\//')
for path in /usr/bin/vornelle-render "/usr/lib/$multiarch/kx-vornelle/kx vornelle.so" \
  /usr/lib/lv2/kx-vornelle.lv2/manifest.ttl /usr/lib/lv2/kx-vornelle.lv2/kx-vornelle.so \
  /usr/share/man/man1/vornelle-render.1.gz /usr/share/doc/kx-vornelle/copyright; do
  grep -qxF "$path" <<<"$contents" || fail "deb: no $path"
done
depends=$(dpkg-deb -f "$deb" Depends)
if grep -q 'libc6 (>=' <<<"$depends" && grep -q 'libsndfile1' <<<"$depends"; then
  pass "deb: depends on $depends"
else
  fail "deb: dependencies '$depends' were not computed from the binaries"
fi

root="$work/root"
dpkg-deb -x "$deb" "$root"
demo_args=(examples/demo.mid --waveform 9 --strength 56 --lowpass 48 --shape 40)
if LD_DEBUG=files "$root/usr/bin/vornelle-render" "${demo_args[@]}" -o "$work/package.wav" \
  >"$work/render.log" 2>&1; then
  if grep -F "file=$root/usr/bin/../lib/$multiarch/kx-vornelle/kx vornelle.so" "$work/render.log" >/dev/null; then
    pass "unpacked root: its renderer renders the demo with the library beside it in the root"
  else
    fail "unpacked root: the renderer did not load the root's machine library"
    grep -F 'kx vornelle.so' "$work/render.log" | head -3
  fi
  "$linux_dir/vornelle-render" "${demo_args[@]}" -o "$work/build.wav" >/dev/null 2>&1
  if cmp -s "$work/package.wav" "$work/build.wav"; then
    pass "unpacked root: the demo is sample for sample $linux_dir's render"
  else
    fail "unpacked root: the demo differs from $linux_dir's render"
  fi
else
  fail "unpacked root: the renderer fails on the demo"
  grep -v '^ *[0-9]*:' "$work/render.log" | tail -5
fi
if info=$(LV2_PATH="$root/usr/lib/lv2" lv2info urn:kx:vornelle 2>&1) &&
  grep -qF "file://$root/usr/lib/lv2/kx-vornelle.lv2/" <<<"$info"; then
  pass "unpacked root: lv2info reads the bundle there"
else
  fail "unpacked root: lv2info does not find urn:kx:vornelle there"
  echo "$info" | head -5
fi

# The man page is written from --help at build time: every option must be in it.
help_options=$("$root/usr/bin/vornelle-render" --help | grep -o -- '--[a-z][a-z0-9-]*' | sort -u)
man_text=$(zcat "$root/usr/share/man/man1/vornelle-render.1.gz" | sed 's/\\//g')
absent=""
for option in $help_options; do
  grep -qF -- "$option" <<<"$man_text" || absent+=" $option"
done
if [ -z "$absent" ] && grep -q "^.TH .*vornelle-render $version" <<<"$man_text"; then
  pass "man page: version $version and all $(wc -w <<<"$help_options") options of --help"
else
  fail "man page: missing${absent:- the version $version}"
fi

tarball="dist/kx-vornelle-$version-lv2-linux-$(uname -m).tar.gz"
tar_listing=$(tar -tzf "$tarball" | LC_ALL=C sort)
expected=$( (cd "$root/usr/lib/lv2" && find kx-vornelle.lv2 -type f && echo kx-vornelle.lv2/LICENSE &&
  echo kx-vornelle.lv2/) | LC_ALL=C sort)
if [ "$tar_listing" = "$expected" ]; then
  pass "lv2 tarball: the package's bundle and LICENSE, nothing else"
else
  fail "lv2 tarball lists: $(tr '\n' ' ' <<<"$tar_listing")"
fi
mkdir -p "$work/lv2"
tar -xzf "$tarball" -C "$work/lv2"
needed=$(readelf -d "$work/lv2/kx-vornelle.lv2/kx-vornelle.so" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
outside=""
for lib in $needed; do
  [[ "$runtime_libraries" == *" $lib "* ]] || outside+=" $lib"
done
if [ -n "$needed" ] && [ -z "$outside" ]; then
  pass "lv2 tarball: NEEDED only $(tr '\n' ' ' <<<"$needed")"
else
  fail "lv2 tarball: needs more than the C and C++ runtimes:$outside"
fi
# The README promises the bundle to systems with glibc 2.29 or later.
glibc=$(objdump -T "$work/lv2/kx-vornelle.lv2/kx-vornelle.so" | grep -oE 'GLIBC_[0-9.]+' | sort -uV | tail -n 1)
if [ "$(printf '%s\n' "$glibc" GLIBC_2.29 | sort -V | tail -n 1)" = GLIBC_2.29 ]; then
  pass "lv2 tarball: needs glibc ${glibc#GLIBC_}, within 2.29"
else
  fail "lv2 tarball: needs $glibc, newer than the 2.29 the README names"
fi
if LV2_PATH="$work/lv2" lv2info urn:kx:vornelle >/dev/null 2>&1; then
  pass "lv2 tarball: lv2info reads the unpacked bundle"
else
  fail "lv2 tarball: lv2info does not find urn:kx:vornelle in it"
fi

listed=$(awk '{print $2}' dist/SHA256SUMS | LC_ALL=C sort)
present=$(cd dist && ls | grep -vx SHA256SUMS | LC_ALL=C sort)
if (cd dist && sha256sum --quiet -c SHA256SUMS) && [ "$listed" = "$present" ]; then
  pass "SHA256SUMS: every file in dist/, each sum right"
else
  fail "SHA256SUMS does not match dist/ (lists: $(tr '\n' ' ' <<<"$listed"))"
fi

[ "$failures" -eq 0 ] || echo "$failures dist checks failed"
exit $((failures > 0))
