# The release archives and their tests: help2man for the renderer's man page, dpkg-dev's
# dpkg-shlibdeps for the package's dependencies, zip, and lintian to check the package.
need_packages help2man dpkg-dev zip unzip lintian
