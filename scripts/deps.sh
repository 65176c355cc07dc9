#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# With --windows, also what the Windows build (scripts/windows.sh) needs: the
# MinGW-w64 compilers in their posix thread variant, libgcrypt built for them,
# nasm for libjpeg-turbo's SIMD code, 64-bit Wine to run the tests, and zip for
# the archives handed out. Never wine32: these machines run no 32-bit code, and it
# breaks 64-bit Wine here.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev
  clang-14 libclang-rt-14-dev
  qt6-base-dev qt6-base-private-dev libxcb1-dev libjpeg62-turbo-dev libssl-dev
  xfsprogs
  fonts-dejavu-core xvfb xauth x11-utils
  scdoc groff-base bash-completion
  dpkg-dev file lintian desktop-file-utils appstream
  shared-mime-info xdg-utils libfile-mimeinfo-perl
  qt6-xdgdesktopportal-platformtheme dbus-daemon
  weston qt6-wayland at-spi2-core python3-pyatspi
)
if [ "${1:-}" = --windows ]; then
  packages+=(
    g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libgcrypt-mingw-w64-dev
    nasm wine wine64 dpkg-dev zip
  )
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
