#!/usr/bin/env bash
# Builds the Debian package dist/dezevira_<version>_amd64.deb: a Release build in
# build-package/ (BUILD_DIR overrides it) with the compiler and linker flags that
# Debian builds its own packages with, installed under /usr and packed by CPack.
# The package's dependencies come from the programs' shared libraries.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
build=${BUILD_DIR:-build-package}

# The package's folders and files get the modes they are created with: the usual
# 755 and 644 whatever the caller's umask (dpkg-buildpackage does the same).
umask 022

# Debian's hardening: fortified functions, stack protection, read-only
# relocations bound at start-up.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cflags=$(dpkg-buildflags --get CFLAGS)
cxxflags=$(dpkg-buildflags --get CXXFLAGS)
ldflags=$(dpkg-buildflags --get LDFLAGS)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDEZEVIRA_TESTS=OFF \
  -DCMAKE_C_FLAGS="$cppflags $cflags" -DCMAKE_CXX_FLAGS="$cppflags $cxxflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" -j "$(nproc)"

# CPack works in a folder of its own under the build; only the package goes to dist/.
rm -rf "$build/package"
(cd "$build" && cpack -G DEB -B "$PWD/package" >/dev/null)
packages=("$build"/package/*.deb)
if [ "${#packages[@]}" -ne 1 ] || [ ! -f "${packages[0]}" ]; then
  echo "package: expected one .deb in $build/package, found: ${packages[*]}" >&2
  exit 1
fi
# Copied under a temporary name and renamed, so dist/ never holds half a package
# (the build folder may be on another file system).
name=$(basename "${packages[0]}")
mkdir -p dist
rm -f "dist/.$name.part"
cp "${packages[0]}" "dist/.$name.part"
mv -f "dist/.$name.part" "dist/$name"
echo "dist/$name"
