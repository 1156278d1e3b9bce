# The Windows DLLs' cross compilers (mingw-w64 for 32-bit and 64-bit x86), and 32-bit and 64-bit
# Wine with a virtual X server and xdotool to test them. 32-bit Wine needs the i386 architecture,
# whose package lists are fetched once it is added. Run as another user, what is missing is named
# and that DLL or its tests skipped.
vornelle_windows_packages=(g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine32:i386
  wine64 xvfb xauth xdotool)
if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
  if ! dpkg --print-foreign-architectures | grep -x i386 >/dev/null; then
    dpkg --add-architecture i386
    unset VORNELLE_APT_UPDATED
  fi
  need_packages "${vornelle_windows_packages[@]}"
else
  for vornelle_p in "${vornelle_windows_packages[@]}"; do
    if ! package_installed "$vornelle_p"; then
      echo "not installed: $vornelle_p (a Windows DLL or its Wine tests are skipped without it)"
    fi
  done
  unset vornelle_p
fi
unset vornelle_windows_packages
