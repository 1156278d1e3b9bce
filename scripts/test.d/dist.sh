#!/usr/bin/env bash
# The release files as a user gets them: writes dist/ (scripts/dist.sh --partial), then checks
# the Windows archives' contents and DLLs, the Debian packages with lintian at every level and
# from an unpacked root, the C interface's packages as a program built against them uses them,
# the LV2 tarball's contents, version and dependencies, the notices in each file, that no binary
# holds the build's folder, the source archive, the release notes and the checksums, and that the
# release built again from its unpacked source archive elsewhere is the same bytes.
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
source scripts/source_tree.sh
# The release from the source archive takes its time from there, unless it is the caller's.
date_of_caller=${SOURCE_DATE_EPOCH:+1}
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(source_time) || exit 1
fi
export SOURCE_DATE_EPOCH
# The test command takes what this machine can build; ./build.sh dist (VORNELLE_DIST_ALL=1)
# every file or a failure.
dist_options=(--partial)
[ "${VORNELLE_DIST_ALL:-}" = 1 ] && dist_options=()
if ! scripts/dist.sh "${dist_options[@]}"; then
  echo "FAIL scripts/dist.sh ${dist_options[*]}"
  exit 1
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/dist/CMakeCache.txt)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The release is built here; its binaries must not name this folder (nor the copy's, below).
tree=$PWD

# no_build_path WHAT FOLDER FILE...: none of the files holds the folder's path.
no_build_path() {
  local what=$1 folder=$2 holders=""
  shift 2
  local f
  for f in "$@"; do
    grep -q -a -F "$folder" "$f" && holders+=" ${f##*/}"
  done
  if [ -z "$holders" ]; then
    pass "$what: no binary holds the build folder $folder"
  else
    fail "$what: the build folder $folder is in:$holders"
  fi
}

# same_text FILE REFERENCE: FILE is the repository's REFERENCE, maybe with Windows line ends.
same_text() {
  tr -d '\r' <"$1" | cmp -s - "$2"
}

# The third-party code the release files carry, each a section of NOTICES with its licence.
notice_sections=("mingw-w64 runtime" "winpthreads (part of mingw-w64)"
  "GCC runtime libraries (libgcc, libstdc++)" "CLI11"
  "libX11 (the LV2 window, a shared library of the system)"
  "Cairo (the LV2 window and the renderer, a shared library of the system)"
  "emscripten system library (the web page's module)" "musl (the C library of the web page's module)"
  "libc++, libc++abi and compiler-rt (LLVM, the web page's module)")
missing_sections=""
for section in "${notice_sections[@]}"; do
  grep -qxF "$section" NOTICES || missing_sections+=" '$section'"
done
if [ -z "$missing_sections" ]; then
  pass "NOTICES: a section for each of the ${#notice_sections[@]} third-party parts"
else
  fail "NOTICES has no section for:$missing_sections"
fi

# What the DLLs import from KERNEL32, each there since Windows Vista, the oldest Windows that
# README.txt names (GetTickCount64 is the newest of them). A new import must be checked against
# that claim before it joins this list.
vista_kernel32=" AddVectoredExceptionHandler CloseHandle CreateEventA CreateSemaphoreA
  DeleteCriticalSection DuplicateHandle EnterCriticalSection FreeLibrary GetCurrentProcess
  GetCurrentProcessId GetCurrentThread GetCurrentThreadId GetHandleInformation GetLastError
  GetModuleHandleA GetModuleHandleW GetProcAddress GetProcessAffinityMask GetSystemTimeAsFileTime
  GetThreadContext GetThreadPriority GetTickCount64 InitializeCriticalSection IsDBCSLeadByteEx
  IsDebuggerPresent LeaveCriticalSection LoadLibraryA MultiByteToWideChar OpenProcess
  OutputDebugStringA RaiseException ReleaseSemaphore RemoveVectoredExceptionHandler ResetEvent
  ResumeThread RtlCaptureContext RtlLookupFunctionEntry RtlUnwindEx RtlVirtualUnwind SetEvent
  SetLastError SetProcessAffinityMask SetThreadContext SetThreadPriority Sleep SuspendThread
  TlsAlloc TlsGetValue TlsSetValue TryEnterCriticalSection VirtualProtect VirtualQuery
  WaitForMultipleObjects WaitForSingleObject WideCharToMultiByte __C_specific_handler "
vista_kernel32=$(tr -s ' \n' '  ' <<<"$vista_kernel32")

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
  if [ "$listing" = "LICENSE.txt|NOTICES.txt|README.txt|kx vornelle.dll|" ]; then
    pass "$arch zip: exactly kx vornelle.dll, README.txt, LICENSE.txt and NOTICES.txt"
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
  local headers
  headers=$("$prefix-objdump" -p "$dll")
  if grep -qw DYNAMIC_BASE <<<"$headers" && grep -qw NX_COMPAT <<<"$headers"; then
    pass "$arch zip: the DLL keeps ASLR (DYNAMIC_BASE) and NX (NX_COMPAT)"
  else
    fail "$arch zip: the DLL lost DYNAMIC_BASE or NX_COMPAT"
  fi
  local newer="" name
  for name in $(awk '/DLL Name:/ {dll = tolower($3); next}
      dll == "kernel32.dll" && /^\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_]/ {print $3}' <<<"$headers"); do
    [[ "$vista_kernel32" == *" $name "* ]] || newer+=" $name"
  done
  if [ -n "$newer" ]; then
    fail "$arch zip: the DLL imports KERNEL32 functions not known to be in Windows Vista:$newer"
  elif ! grep -q 'Windows Vista or later' "$dir/README.txt" || ! grep -q 'SSE2' "$dir/README.txt"; then
    fail "$arch zip: README.txt does not name Windows Vista and SSE2, what the DLL needs"
  else
    pass "$arch zip: the DLL calls only what Windows Vista has, as README.txt says"
  fi
  local crlf=1 text
  for text in LICENSE NOTICES; do
    same_text "$dir/$text.txt" "$text" || fail "$arch zip: $text.txt is not the repository's $text"
    grep -q $'\r$' "$dir/$text.txt" || crlf=0
  done
  grep -q $'\r$' "$dir/README.txt" || crlf=0
  if [ "$crlf" -eq 1 ]; then
    pass "$arch zip: README.txt, LICENSE.txt and NOTICES.txt with Windows line ends"
  else
    fail "$arch zip: a text file keeps Unix line ends"
  fi
  no_build_path "$arch zip" "$tree" "$dll"
}

check_zip x86 windows i686-w64-mingw32 pei-i386
check_zip x64 windows64 x86_64-w64-mingw32 pei-x86-64

deb_arch=$(dpkg --print-architecture)
deb="dist/kx-vornelle_${version}_$deb_arch.deb"
library_deb="dist/libvornelle1_${version}_$deb_arch.deb"
dev_deb="dist/libvornelle-dev_${version}_$deb_arch.deb"
python_deb="dist/python3-vornelle_${version}_all.deb"
debs=("$deb" "$library_deb" "$dev_deb")
[ -e python/CMakeLists.txt ] && debs+=("$python_deb")
for package in "${debs[@]}"; do
  if [ ! -e "$package" ]; then
    fail "no $package"
    continue
  fi
  # Every level: errors, warnings, information and pedantic tags; any tag is a failure.
  lintian --display-info --pedantic --fail-on error,warning,info,pedantic "$package" >"$work/lintian.log" 2>&1
  lintian_status=$?
  lintian_out=$(grep -v 'running with root privileges' "$work/lintian.log")
  if [ "$lintian_status" -eq 0 ] && [ -z "$lintian_out" ]; then
    pass "$(basename "$package"): lintian --display-info --pedantic reports nothing"
  else
    echo "$lintian_out"
    fail "$(basename "$package"): lintian reports $(grep -c '^[EWIP]:' <<<"$lintian_out") tags"
  fi
done

contents=$(dpkg-deb -c "$deb" | sed 's/^.* \.\//\//')
docdir=/usr/share/doc/kx-vornelle
expected_paths=(/usr/bin/vornelle-render "/usr/lib/$multiarch/kx-vornelle/kx vornelle.so"
  /usr/lib/lv2/kx-vornelle.lv2/manifest.ttl /usr/lib/lv2/kx-vornelle.lv2/kx-vornelle.so
  /usr/lib/lv2/kx-vornelle.lv2/kx-vornelle-ui.so
  /usr/share/man/man1/vornelle-render.1.gz $docdir/copyright $docdir/examples/demo.mid)
for doc in renderer midi; do
  [ -e "docs/$doc.md" ] && expected_paths+=("$docdir/$doc.md.gz")
done
absent_paths=""
for path in "${expected_paths[@]}"; do
  grep -qxF "$path" <<<"$contents" || absent_paths+=" $path"
done
if [ -z "$absent_paths" ]; then
  pass "deb: holds all ${#expected_paths[@]} files users look for (renderer, library, bundle, man page, docs, demo)"
else
  fail "deb: no$absent_paths"
fi
depends=$(dpkg-deb -f "$deb" Depends)
if grep -q 'libc6 (>=' <<<"$depends" && grep -q 'libsndfile1' <<<"$depends"; then
  pass "deb: depends on $depends"
else
  fail "deb: dependencies '$depends' were not computed from the binaries"
fi

root="$work/root"
dpkg-deb -x "$deb" "$root"
# CLI11, compiled into the renderer, with its licence text as NOTICES has it.
# Compared line for line, without the blank lines (" ." in the copyright file).
cli11_text=$(awk '$0 == "CLI11" {found = 1} body && /^=+$/ {exit}
  found && /^Redistribution/ {body = 1} body && NF' NOTICES)
bsd3_text=$(awk '/^License: BSD-3-clause$/ {body = 1; next} body && !/^ / {body = 0}
  body && $0 != " ." {print substr($0, 2)}' "$root$docdir/copyright")
if [ -n "$cli11_text" ] && [ "$cli11_text" = "$bsd3_text" ] &&
  grep -qx 'Files: tools/vornelle-render/\*' "$root$docdir/copyright"; then
  pass "deb: the copyright file names the renderer's source and carries CLI11's licence"
else
  fail "deb: the copyright file lacks the renderer's source path or CLI11's licence text from NOTICES"
fi
# A Files field names paths of the source tree, each of which must be there.
absent=""
while read -r pattern; do
  compgen -G "$pattern" >/dev/null || absent+=" $pattern"
done < <(sed -n 's/^Files: //p' "$root$docdir/copyright" | tr ' ' '\n')
if [ -z "$absent" ]; then
  pass "deb: every Files field of the copyright file names source paths"
else
  fail "deb: the copyright file's Files fields name what the source does not have:$absent"
fi
# The package's changelog has an entry for each version of the release notes, the same ones in
# the same order.
zcat "$root$docdir/changelog.gz" >"$work/changelog"
changelog_versions=$(dpkg-parsechangelog -l "$work/changelog" --format rfc822 --all | sed -n "s/^Version: //p")
news_versions=$(sed -n 's/^## \([0-9][0-9.]*\)$/\1/p' NEWS.md)
if [ -n "$changelog_versions" ] && [ "$changelog_versions" = "$news_versions" ]; then
  pass "deb: the changelog has the entries of NEWS.md: $(tr '\n' ' ' <<<"$changelog_versions")"
else
  fail "deb: the changelog's entries ($(tr '\n' ' ' <<<"$changelog_versions")) are not NEWS.md's ($(tr '\n' ' ' <<<"$news_versions"))"
fi
elf_files=("$root/usr/bin/vornelle-render" "$root/usr/lib/$multiarch/kx-vornelle/kx vornelle.so"
  "$root/usr/lib/lv2/kx-vornelle.lv2/kx-vornelle.so" "$root/usr/lib/lv2/kx-vornelle.lv2/kx-vornelle-ui.so")
no_build_path "deb" "$tree" "${elf_files[@]}"
# lintian checks RELRO, BIND_NOW, PIE, _FORTIFY_SOURCE and the .comment sections; the stack
# protector it leaves to this.
renderer_symbols=$(readelf --dyn-syms -W "$root/usr/bin/vornelle-render")
if grep -q ' __stack_chk_fail@' <<<"$renderer_symbols"; then
  pass "deb: the renderer is built with the stack protector"
else
  fail "deb: the renderer calls no __stack_chk_fail: built without -fstack-protector-strong"
fi
# A renderer away from its library names where it looked and loads nothing else.
mkdir -p "$work/moved"
cp "$root/usr/bin/vornelle-render" "$work/moved/"
moved_out=$(LD_DEBUG=files "$work/moved/vornelle-render" examples/demo.mid -o "$work/moved.wav" 2>&1)
moved_status=$?
if [ "$moved_status" -eq 1 ] && grep -q '^vornelle-render: no machine library at ' <<<"$moved_out" &&
  ! grep -q 'kx vornelle.so.*dynamically loaded' <<<"$moved_out"; then
  pass "moved renderer: says there is no machine library and loads none"
else
  fail "moved renderer: exit $moved_status, $(grep -v '^ *[0-9]*:' <<<"$moved_out" | head -2)"
fi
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
# The hardened library against the sound stored in tests/golden/, through its slots as a host
# calls them, where the reference build has that host.
golden_host="$linux_dir/tests/host/wine/linux_render"
if [ -x "$golden_host" ]; then
  if "$golden_host" "$root/usr/lib/$multiarch/kx-vornelle/kx vornelle.so" --golden \
    tests/golden/renders.txt >"$work/golden.log" 2>&1; then
    pass "unpacked root: its machine library plays the stored golden renders"
  else
    fail "unpacked root: its machine library differs from tests/golden/renders.txt"
    tail -3 "$work/golden.log"
  fi
else
  echo "SKIP unpacked root against tests/golden: no $golden_host (built by the release preset)"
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
absent=""
for section in "MIDI MAPPING" EXAMPLES FILES "EXIT STATUS" "SEE ALSO"; do
  grep -qx "\.SH \"*$section\"*" <<<"$man_text" || absent+=" '$section'"
done
for text in urn:kx:vornelle /usr/lib/lv2/kx-vornelle.lv2 "/usr/lib/$multiarch/kx-vornelle/kx vornelle.so" \
  "Controllers 70 to 75" "Channel 10"; do
  grep -qF -- "$text" <<<"$man_text" || absent+=" '$text'"
done
if [ -z "$absent" ]; then
  pass "man page: the MIDI mapping, examples, files, exit status and the LV2 instrument"
else
  fail "man page: no$absent"
fi

# The C interface as a program built against it finds it: the two library packages unpacked into
# one root, the library under its soname there, the C example of docs/c_api.md built through
# vornelle.pc exactly as the docs say, and a CMake project that finds the package; each program
# runs with the root's library and no LD_LIBRARY_PATH.
library_root="$work/library-root"
library_dir="$library_root/usr/lib/$multiarch"
library_listing=$(dpkg-deb -c "$library_deb" | sed 's/^.* \.\//\//')
dev_listing=$(dpkg-deb -c "$dev_deb" | sed 's/^.* \.\//\//')
dpkg-deb -x "$library_deb" "$library_root"
dpkg-deb -x "$dev_deb" "$library_root"
soname=$(readelf -d "$library_dir/libvornelle.so.1" 2>/dev/null | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
if [ "$soname" = libvornelle.so.1 ] &&
  grep -q "^/usr/lib/$multiarch/libvornelle.so.1 -> " <<<"$library_listing" &&
  ! grep -q "/libvornelle.so\( \|$\)" <<<"$library_listing"; then
  pass "libvornelle1: the library under its soname libvornelle.so.1, without the link for building"
else
  fail "libvornelle1: soname '$soname'; lists $(grep libvornelle <<<"$library_listing" | tr '\n' ' ')"
fi
absent_paths=""
for path in /usr/include/vornelle/vornelle.h "/usr/lib/$multiarch/libvornelle.so -> libvornelle.so.1" \
  "/usr/lib/$multiarch/pkgconfig/vornelle.pc" "/usr/lib/$multiarch/cmake/vornelle/vornelle-config.cmake" \
  "/usr/lib/$multiarch/cmake/vornelle/vornelle-config-version.cmake"; do
  grep -qxF "$path" <<<"$dev_listing" || absent_paths+=" '$path'"
done
dev_depends=$(dpkg-deb -f "$dev_deb" Depends)
if [ -z "$absent_paths" ] && [ "$dev_depends" = "libvornelle1 (= $version)" ]; then
  pass "libvornelle-dev: the header, the libvornelle.so link, vornelle.pc and the CMake package; depends on $dev_depends"
else
  fail "libvornelle-dev: depends on '$dev_depends'; no$absent_paths"
fi
# runs_with_root_library WHAT PROGRAM EXPECTED: PROGRAM succeeds, prints EXPECTED (a pattern of
# grep -x) and loads the root's libvornelle.so.1.
runs_with_root_library() {
  local loaded printed
  loaded=$(ldd "$2" | sed -n 's/^\s*libvornelle\.so\.1 => \(.*\) (0x.*/\1/p')
  if printed=$("$2" 2>&1) && grep -qx -- "$3" <<<"$printed" && [ "$loaded" = "$library_dir/libvornelle.so.1" ]; then
    pass "$1: runs with the unpacked libvornelle.so.1 and no LD_LIBRARY_PATH"
  else
    fail "$1: loads '${loaded:-no libvornelle.so.1}', prints $(tail -n 2 <<<"$printed" | tr '\n' ' ')"
  fi
}
# pkg-config relocated to the root by its prefix, as for a tree installed elsewhere.
# The example is the block after the line that names its file in the tests.
awk '/^<!-- example: tests\/c_api\/c_api_example.c -->$/ {marked = 1; next}
  marked && /^```c$/ {inside = 1; next} inside && /^```$/ {exit} inside' docs/c_api.md >"$work/example.c"
root_pkg_config=(env PKG_CONFIG_LIBDIR="$library_dir/pkgconfig" pkg-config
  --define-variable=prefix="$library_root/usr")
pc_version=$("${root_pkg_config[@]}" --modversion vornelle 2>&1)
if [ "$pc_version" != "$version" ]; then
  fail "vornelle.pc: version '$pc_version', not $version"
elif [ ! -s "$work/example.c" ]; then
  fail "docs/c_api.md: no C example after the line <!-- example: tests/c_api/c_api_example.c -->"
elif (cd "$work" && cc example.c $("${root_pkg_config[@]}" --cflags --libs vornelle) \
  -Wl,-rpath,"$library_dir" -o example) >"$work/example.log" 2>&1; then
  runs_with_root_library "docs/c_api.md's C example, built with vornelle.pc" "$work/example" '.*'
else
  fail "docs/c_api.md's C example does not build with pkg-config --cflags --libs vornelle: $(head -n 3 "$work/example.log" | tr '\n' ' ')"
fi
user="$work/cmake-user"
mkdir -p "$user"
cat >"$user/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.20)
project(vornelle_user C)
find_package(vornelle 1.2 REQUIRED)
add_executable(user user.c)
target_link_libraries(user PRIVATE vornelle::vornelle)
EOF
cat >"$user/user.c" <<'EOF'
#include <stdio.h>
#include <vornelle.h>
int main(void) {
  puts(vornelle_version());
  return 0;
}
EOF
if cmake -S "$user" -B "$user/build" -DCMAKE_PREFIX_PATH="$library_root/usr" >"$work/cmake-user.log" 2>&1 &&
  cmake --build "$user/build" >>"$work/cmake-user.log" 2>&1; then
  runs_with_root_library "find_package(vornelle) and vornelle::vornelle" "$user/build/user" "$version"
else
  fail "find_package(vornelle) against the unpacked libvornelle-dev: $(grep -m 3 -i error "$work/cmake-user.log" | tr '\n' ' ')"
fi

# The Python module as its package installs it, beside libvornelle1's library, which it loads by
# its soname: the demo song rendered through it must be the renderer's float output at --gain 0,
# every sample's bits and the length.
if [ -e python/CMakeLists.txt ] && [ -e "$python_deb" ]; then
  dpkg-deb -x "$python_deb" "$library_root"
  "$linux_dir/vornelle-render" examples/demo.mid -o "$work/demo-float.wav" --gain 0 --format wavfloat \
    >/dev/null 2>&1
  if python_out=$(env PYTHONPATH="$library_root/usr/lib/python3/dist-packages" \
    LD_LIBRARY_PATH="$library_dir" /usr/bin/python3 - examples/demo.mid "$work/demo-float.wav" <<'EOF' 2>&1
import struct, sys
import numpy
import vornelle

audio = vornelle.Song(sys.argv[1]).render()
wav = open(sys.argv[2], "rb").read()
at = 12  # the chunks after RIFF....WAVE
while wav[at:at + 4] != b"data":
    at += 8 + struct.unpack_from("<I", wav, at + 4)[0]
data = wav[at + 8:at + 8 + struct.unpack_from("<I", wav, at + 4)[0]]
print(vornelle.__file__)
print("\n".join(sorted({line.split()[-1] for line in open("/proc/self/maps") if "libvornelle" in line})))
print("same" if audio.astype("<f4").tobytes() == data else f"differs: {audio.size} samples, {len(data) // 4} in the file")
EOF
  ) && grep -qx same <<<"$python_out" &&
    grep -qxF "$library_root/usr/lib/python3/dist-packages/vornelle/__init__.py" <<<"$python_out" &&
    [ "$(grep -c libvornelle <<<"$python_out")" -eq 1 ] && grep -q "^$library_dir/libvornelle" <<<"$python_out"; then
    pass "python3-vornelle: the unpacked module renders examples/demo.mid bit for bit as vornelle-render --gain 0 --format wavfloat"
  else
    fail "python3-vornelle: $(tail -n 3 <<<"$python_out" | tr '\n' ' ')"
  fi
fi

tarball="dist/kx-vornelle-$version-lv2-linux-$(uname -m).tar.gz"
tar_listing=$(tar -tzf "$tarball" | LC_ALL=C sort)
expected=$( (cd "$root/usr/lib/lv2" && find kx-vornelle.lv2 -type f &&
  printf 'kx-vornelle.lv2/%s\n' LICENSE NOTICES README "") | LC_ALL=C sort)
if [ "$tar_listing" = "$expected" ]; then
  pass "lv2 tarball: the package's bundle, README, LICENSE and NOTICES, nothing else"
else
  fail "lv2 tarball lists: $(tr '\n' ' ' <<<"$tar_listing")"
fi
mkdir -p "$work/lv2"
tar -xzf "$tarball" -C "$work/lv2"
unpacked="$work/lv2/kx-vornelle.lv2"
if cmp -s "$unpacked/NOTICES" NOTICES && cmp -s "$unpacked/LICENSE" LICENSE &&
  grep -q "^kx vornelle $version, " "$unpacked/README" && grep -q 'rm -rf ~/.lv2/kx-vornelle.lv2' "$unpacked/README"; then
  pass "lv2 tarball: NOTICES and LICENSE as in the tree, a README of version $version that says how to remove an older bundle"
else
  fail "lv2 tarball: NOTICES or LICENSE differ from the tree's, or README lacks the version or the removal"
fi
# LV2 takes minor version 0 as experimental and an odd one as a development build.
lv2_minor=$(sed -n 's/^\s*lv2:minorVersion \([0-9]*\) ;$/\1/p' "$unpacked/kx-vornelle.ttl")
if [[ "$lv2_minor" =~ ^[0-9]+$ ]] && [ "$lv2_minor" -gt 0 ] && [ $((lv2_minor % 2)) -eq 0 ]; then
  pass "lv2 tarball: lv2:minorVersion $lv2_minor, even and non-zero (a release to hosts)"
else
  fail "lv2 tarball: lv2:minorVersion '$lv2_minor' is not even and non-zero"
fi
no_build_path "lv2 tarball" "$tree" "$unpacked/kx-vornelle.so" "$unpacked/kx-vornelle-ui.so"
# check_needed FILE WHAT ALLOWED: the shared objects FILE needs are among ALLOWED.
check_needed() {
  local needed outside="" lib
  needed=$(readelf -d "$unpacked/$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  for lib in $needed; do
    [[ "$3" == *" $lib "* ]] || outside+=" $lib"
  done
  if [ -n "$needed" ] && [ -z "$outside" ]; then
    pass "lv2 tarball: $1 needs only $(tr '\n' ' ' <<<"$needed")"
  else
    fail "lv2 tarball: $1 needs more than $2:$outside"
  fi
}
check_needed kx-vornelle.so "the C and C++ runtimes" "$runtime_libraries"
# The window also needs Xlib and Cairo, which the README names.
check_needed kx-vornelle-ui.so "the runtimes, Xlib and Cairo" "$runtime_libraries libX11.so.6 libcairo.so.2 "
if grep -q 'libX11' "$unpacked/README" && grep -q 'Cairo' "$unpacked/README"; then
  pass "lv2 tarball: README names what the window needs"
else
  fail "lv2 tarball: README does not say that the window needs libX11 and Cairo"
fi
# The README promises the bundle to systems with glibc 2.29 or later.
glibc=$(objdump -T "$unpacked/kx-vornelle.so" "$unpacked/kx-vornelle-ui.so" | grep -oE 'GLIBC_[0-9.]+' |
  sort -uV | tail -n 1)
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

# The source archive is the commit: every file git holds there and MANIFEST, which names the
# commit, its time and those files, under one top folder.
source_archive="dist/kx-vornelle-$version.tar.gz"
if [ -e "$source_archive" ]; then
  archived=$(tar -tzf "$source_archive" | grep -v '/$' | LC_ALL=C sort)
  committed=$( (source_files && echo "$source_manifest") | sed "s|^|kx-vornelle-$version/|" | LC_ALL=C sort)
  manifest=$(tar -xzOf "$source_archive" "kx-vornelle-$version/$source_manifest")
  manifest_files=$(sed -n 's/^file //p' <<<"$manifest" | LC_ALL=C sort)
  if [ "$archived" = "$committed" ] &&
    [ "$manifest_files" = "$(source_files | LC_ALL=C sort)" ] &&
    grep -qx "commit $(source_commit)" <<<"$manifest" && grep -qx "time $(source_time)" <<<"$manifest"; then
    pass "source archive: the $(wc -l <<<"$committed") files of commit $(source_commit | cut -c 1-12), its MANIFEST naming the commit, its time and its files"
  else
    fail "source archive: not the files of the commit, or a MANIFEST that does not name them ($(diff <(echo "$archived") <(echo "$committed") | head -3 | tr '\n' ' '))"
  fi
else
  fail "no $source_archive"
fi

# An unpacked archive's MANIFEST lists the tree's own files: one that leads outside is refused,
# so that the source archive written from it holds nothing from elsewhere.
refused="" taken=""
for name in ../NOTICES /etc/passwd docs/../../NOTICES ..; do
  printf 'commit 0\ntime 0\nfile README.md\nfile %s\n' "$name" >"$work/MANIFEST"
  (cd "$work" && source "$tree/scripts/source_tree.sh" && source_files >/dev/null 2>&1) || refused+=" $name"
done
for name in docs/a..b.md ..hidden; do
  printf 'commit 0\ntime 0\nfile %s\n' "$name" >"$work/MANIFEST"
  [ "$(cd "$work" && source "$tree/scripts/source_tree.sh" && source_files 2>/dev/null)" = "$name" ] &&
    taken+=" $name"
done
rm -f "$work/MANIFEST"
if [ "$refused" = " ../NOTICES /etc/passwd docs/../../NOTICES .." ] && [ "$taken" = " docs/a..b.md ..hidden" ]; then
  pass "MANIFEST: file names that lead outside the tree refused, names with dots in them taken"
else
  fail "MANIFEST: refused only$refused; took only$taken"
fi

# One entry per version, the newest first, and this version's entry at the top.
news_versions=$(sed -n 's/^## \([0-9][0-9.]*\)$/\1/p' dist/NEWS.md)
if [ "$(head -n 1 <<<"$news_versions")" = "$version" ] &&
  [ "$news_versions" = "$(sort -rVu <<<"$news_versions")" ]; then
  pass "NEWS.md: entries for $(tr '\n' ' ' <<<"$news_versions")newest first, $version at the top"
else
  fail "NEWS.md: its versions ($(tr '\n' ' ' <<<"$news_versions")) are not one per version, newest ($version) first"
fi
if cmp -s dist/NOTICES NOTICES; then
  pass "dist/NOTICES is the tree's"
else
  fail "dist/NOTICES differs from the tree's"
fi

# The web page's archive, where the tree makes one: the static site with its module.
site_zip="dist/kx-vornelle-$version-web.zip"
if [ -e "$site_zip" ]; then
  site_listing=$(unzip -Z1 "$site_zip")
  if grep -qx index.html <<<"$site_listing" && grep -qx vornelle.wasm <<<"$site_listing"; then
    pass "web zip: the site, index.html and vornelle.wasm at its top"
  else
    fail "web zip lists: $(head -5 <<<"$site_listing" | tr '\n' ' ')"
  fi
  unzip -q -d "$work/site" "$site_zip"
  if cmp -s "$work/site/LICENSE" LICENSE && cmp -s "$work/site/NOTICES" NOTICES; then
    pass "web zip: LICENSE and NOTICES (with the module's runtime libraries) as in the tree"
  else
    fail "web zip: no LICENSE or NOTICES, or not the tree's"
  fi
  no_build_path "web zip" "$tree" "$work/site/vornelle.wasm"
fi

listed=$(awk '{print $2}' dist/SHA256SUMS | LC_ALL=C sort)
present=$(cd dist && ls | grep -vx SHA256SUMS | LC_ALL=C sort)
if (cd dist && sha256sum --quiet -c SHA256SUMS) && [ "$listed" = "$present" ]; then
  pass "SHA256SUMS: every file in dist/, each sum right"
else
  fail "SHA256SUMS does not match dist/ (lists: $(tr '\n' ' ' <<<"$listed"))"
fi

# The release again from its source archive as a user unpacks it, in a folder of another name and
# depth, without git: with the files' modes of umask 077 (the archive's own are ignored), umask
# 077, another time zone and language. Every release file must be the same bytes. (help2man runs
# the program through the shell, so the folder's name has no spaces.)
copy="$work/another-folder/deeper/kx-vornelle-$version"
mkdir -p "$(dirname "$copy")"
if [ ! -e "$source_archive" ]; then
  fail "from the source archive: there is none"
elif (umask 077 && tar --no-same-permissions -xzf "$source_archive" -C "$(dirname "$copy")" &&
  cd "$copy" && if [ -z "$date_of_caller" ]; then unset SOURCE_DATE_EPOCH; fi &&
  TZ=Pacific/Chatham LANG=de_DE.UTF-8 LC_ALL= scripts/dist.sh "${dist_options[@]}") >"$work/copy.log" 2>&1; then
  differing=""
  for name in $(ls dist) $(ls "$copy/dist"); do
    cmp -s "dist/$name" "$copy/dist/$name" || differing+=" $name"
  done
  if [ -z "$differing" ]; then
    pass "from the source archive, under umask 077, TZ and LANG of elsewhere: the $(ls dist | wc -l) release files are the same bytes"
  else
    fail "from the source archive in $copy:$(tr ' ' '\n' <<<"$differing" | sort -u | tr '\n' ' ')differ"
  fi
  mkdir -p "$work/copy-root"
  dpkg-deb -x "$copy/$deb" "$work/copy-root"
  no_build_path "from the source archive: the deb" "$copy" "$work/copy-root/usr/bin/vornelle-render" \
    "$work/copy-root/usr/lib/$multiarch/kx-vornelle/kx vornelle.so" \
    "$work/copy-root/usr/lib/lv2/kx-vornelle.lv2/kx-vornelle.so" \
    "$work/copy-root/usr/lib/lv2/kx-vornelle.lv2/kx-vornelle-ui.so"
else
  fail "from the source archive: scripts/dist.sh ${dist_options[*]} fails in $copy"
  tail -5 "$work/copy.log"
fi

[ "$failures" -eq 0 ] || echo "$failures dist checks failed"
exit $((failures > 0))
