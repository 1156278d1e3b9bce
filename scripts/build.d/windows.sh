# The Windows DLLs, each cross-built when its mingw-w64 compiler exists: the 32-bit one into
# build/windows (preset windows), the 64-bit one into build/windows64 (preset windows64).
for vornelle_target in "windows i686 g++-mingw-w64-i686" "windows64 x86_64 g++-mingw-w64-x86-64"; do
  read -r vornelle_preset vornelle_cpu vornelle_package <<<"$vornelle_target"
  if command -v "$vornelle_cpu-w64-mingw32-g++" >/dev/null ||
    command -v "$vornelle_cpu-w64-mingw32-g++-posix" >/dev/null ||
    command -v "$vornelle_cpu-w64-mingw32-g++-win32" >/dev/null; then
    cmake --preset "$vornelle_preset" >/dev/null
    cmake --build --preset "$vornelle_preset" -j "$jobs"
    echo "Windows DLL: build/$vornelle_preset/kx vornelle.dll"
  else
    echo "no $vornelle_cpu-w64-mingw32 compiler: build/$vornelle_preset is not built (Debian: $vornelle_package)"
  fi
done
unset vornelle_target vornelle_preset vornelle_cpu vornelle_package
