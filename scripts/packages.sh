# need_packages PKG...: installs the Debian packages that are missing when run as root;
# otherwise names them and stops. Waits for another apt or dpkg run to finish rather than failing.
# need_test_packages PKG...: the same for packages only the tests use, which the demo and the
# release command skip.
# package_installed PKG: whether dpkg has the package installed (no pipe, so safe under pipefail).
package_installed() {
  [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]
}

need_packages() {
  local missing=()
  local p
  for p in "$@"; do
    package_installed "$p" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
    echo "installing: ${missing[*]}"
    if [ -z "${VORNELLE_APT_UPDATED:-}" ]; then
      apt-get -o DPkg::Lock::Timeout=900 update -qq
      export VORNELLE_APT_UPDATED=1
    fi
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq \
      --no-install-recommends "${missing[@]}" >/dev/null
  else
    echo "missing Debian packages: ${missing[*]}" >&2
    echo "install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
}

need_test_packages() {
  case "${VORNELLE_SETUP:-}" in
    demo | dist) ;;
    *) need_packages "$@" ;;
  esac
}
