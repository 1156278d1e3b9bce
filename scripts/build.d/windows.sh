# The 32-bit Windows DLL, cross-built into build/windows when the mingw-w64 i686 compiler exists.
if command -v i686-w64-mingw32-g++ >/dev/null || command -v i686-w64-mingw32-g++-posix >/dev/null ||
  command -v i686-w64-mingw32-g++-win32 >/dev/null; then
  cmake --preset windows >/dev/null
  cmake --build --preset windows -j "$jobs"
  echo "Windows DLL: build/windows/kx vornelle.dll"
else
  echo "no i686-w64-mingw32 compiler: the Windows DLL is not built (Debian: g++-mingw-w64-i686)"
fi
