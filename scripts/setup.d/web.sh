# The web page: emscripten for its module, node and npm for its packages and tests, and Debian's
# chromium for the browser tests. Run as another user, what is missing is named and the web
# build and tests are skipped.
# zip and unzip write and check the site's zip for static hosts.
vornelle_web_packages=(emscripten chromium zip unzip)
# npm comes with some builds of node (and Debian's npm then conflicts with them).
command -v node >/dev/null || vornelle_web_packages+=(nodejs)
command -v npm >/dev/null || vornelle_web_packages+=(npm)
if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
  need_packages "${vornelle_web_packages[@]}"
else
  for vornelle_p in "${vornelle_web_packages[@]}"; do
    if ! package_installed "$vornelle_p"; then
      echo "not installed: $vornelle_p (the web page or its tests are skipped without it)"
    fi
  done
  unset vornelle_p
fi
unset vornelle_web_packages
