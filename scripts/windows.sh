#!/usr/bin/env bash
# Builds the window program dezevira.exe and the command-line dezevira-cli.exe for
# 64-bit and 32-bit Windows with Debian's MinGW-w64 compilers and runs the Windows
# tests under Wine:
#   dist/windows/x86_64/dezevira.exe, dezevira-cli.exe   built and tested (build-win64)
#   dist/windows/i686/dezevira.exe, dezevira-cli.exe     built only: these machines run
#                                                        no 32-bit code (build-win32)
#   dist/windows/dezevira-<version>-<arch>.zip           both programs and a read-me
# Both are static programs that need no DLL beside them. libjpeg-turbo is built
# from Debian's own source package, the same version as the Linux build's, so the
# banner decodes with the same library and the same error numbers.
#
#   bash scripts/windows.sh           build both, test the 64-bit one
#   bash scripts/windows.sh --build   build both, run no test
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
run_tests=1
[ "${1:-}" = --build ] && run_tests=0

bash scripts/deps.sh --windows
jobs=$(nproc)

# --- libjpeg-turbo from Debian's source package -------------------------------
# The source comes through a private apt configuration (its own deb-src list and
# package lists under build-windows-deps/), so the system's sources stay as they are.
deps=$root/build-windows-deps
jpeg_version=$(dpkg-query -W -f='${Version}' libjpeg62-turbo-dev 2>/dev/null || true)

fetch_jpeg_source() {
  local apt=$deps/apt
  [ -f "$deps/source/.complete-$jpeg_version" ] && return
  rm -rf "$apt" "$deps/source"
  mkdir -p "$apt/lists/partial" "$apt/parts" "$apt/cache/archives/partial" "$deps/source"
  # The system's own Debian archives, as source archives.
  for list in /etc/apt/sources.list.d/*.sources; do
    [ -f "$list" ] && sed 's/^Types: deb$/Types: deb-src/' "$list" >"$apt/parts/$(basename "$list")"
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$apt/parts/system.list"
  fi
  local options=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt/parts"
                 -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache"
                 -o "APT::Sandbox::User=root")
  apt-get "${options[@]}" update -qq
  local wanted=libjpeg-turbo
  [ -n "$jpeg_version" ] && wanted="libjpeg-turbo=$jpeg_version"
  # apt checks the files against the signed package lists; dpkg-source has no
  # keyring to check the .dsc's own signature again, and says so.
  (cd "$deps/source" && apt-get "${options[@]}" source -qq --download-only "$wanted" &&
     dpkg-source -x ./*.dsc libjpeg-turbo >/dev/null 2>"$deps/dpkg-source.log") ||
    { cat "$deps/dpkg-source.log" >&2; exit 1; }
  touch "$deps/source/.complete-$jpeg_version"
}

# build_jpeg ARCH: a static libjpeg and its headers in build-windows-deps/ARCH.
build_jpeg() {
  local arch=$1 prefix=$deps/$1
  [ -f "$prefix/.complete-$jpeg_version" ] && return
  rm -rf "$prefix" "$deps/build-jpeg-$arch"
  cmake -S "$deps/source/libjpeg-turbo" -B "$deps/build-jpeg-$arch" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
    -Wno-dev >/dev/null
  cmake --build "$deps/build-jpeg-$arch" -j "$jobs" --target jpeg-static >/dev/null
  mkdir -p "$prefix/include" "$prefix/lib"
  cp "$deps/build-jpeg-$arch/libjpeg.a" "$prefix/lib/"
  cp "$deps/build-jpeg-$arch/jconfig.h" "$prefix/include/"
  local header
  for header in jpeglib.h jmorecfg.h jerror.h; do
    cp "$deps/source/libjpeg-turbo/$header" "$prefix/include/"
  done
  touch "$prefix/.complete-$jpeg_version"
}

echo "== libjpeg-turbo ${jpeg_version:-(newest)} for Windows =="
fetch_jpeg_source
build_jpeg x86_64
build_jpeg i686

# configure ARCH BUILD_DIR [cmake options...]
configure() {
  local arch=$1 dir=$2
  shift 2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEZEVIRA_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-$arch.cmake" \
    -DJPEG_INCLUDE_DIR="$deps/$arch/include" -DJPEG_LIBRARY="$deps/$arch/lib/libjpeg.a" \
    "$@" >/dev/null
}

echo "== Linux dezevira-cli, to compare with =="
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEZEVIRA_WERROR=ON >/dev/null
cmake --build build-test -j "$jobs" --target dezevira-cli

echo "== 64-bit Windows build =="
configure x86_64 build-win64 -DDEZEVIRA_LINUX_CLI="$root/build-test/bin/dezevira-cli"
cmake --build build-win64 -j "$jobs"
echo "== 32-bit Windows build (built, not run) =="
configure i686 build-win32 -DDEZEVIRA_TESTS=OFF
cmake --build build-win32 -j "$jobs" --target dezevira-cli dezevira

# The programs handed out carry no debugging data (the builds' own keep it), and a
# zip per architecture holds both with a read-me (CR LF lines, for Notepad).
version=$(sed -n 's/^project(Dezevira VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
for arch in x86_64 i686; do
  build=build-win64
  [ "$arch" = i686 ] && build=build-win32
  mkdir -p "dist/windows/$arch"
  for program in dezevira dezevira-cli; do
    "$arch-w64-mingw32-strip" -o "dist/windows/$arch/$program.exe" "$build/bin/$program.exe"
  done
  folder=dezevira-$version-$arch
  stage=$(mktemp -d)
  mkdir "$stage/$folder"
  cp "dist/windows/$arch/dezevira.exe" "dist/windows/$arch/dezevira-cli.exe" "$stage/$folder/"
  sed 's/$/\r/' packaging/windows/README.txt >"$stage/$folder/README.txt"
  rm -f "dist/windows/$folder.zip"
  (cd "$stage" && zip -q -X -r "$root/dist/windows/$folder.zip" "$folder")
  rm -rf "$stage"
  echo "Built dist/windows/$arch/dezevira.exe, dezevira-cli.exe and dist/windows/$folder.zip"
done

# The programs handed out, as files: subsystems, imports, the window's resources.
for arch in x86_64 i686; do
  checked=$(bash tests/windows/program_file_test.sh "$arch-w64-mingw32" "$version" \
    "dist/windows/$arch/dezevira.exe" "dist/windows/$arch/dezevira-cli.exe" 2>&1) ||
    { echo "$checked" >&2; echo "dist/windows/$arch: the programs are not as they should be" >&2; exit 1; }
done
echo "dist/windows: both architectures' programs are GUI and console programs that need only Windows' DLLs"

((run_tests)) || exit 0

echo "== Windows tests under Wine =="
source scripts/wine_session.sh
trap wine_session_end EXIT
wine_session_start "$root/build-win64/wine-prefix"
wine cmd /c exit >/dev/null 2>&1 </dev/null || true   # warm: the first start is slow
ctest --test-dir build-win64 --output-on-failure -j "$jobs"

# The 64-bit program as handed out (stripped) runs on its own and splits and joins.
check=$(mktemp -d)
head -c 300000 /dev/urandom >"$check/d.bin"
cp dist/windows/x86_64/dezevira-cli.exe "$check/"
(cd "$check" && wine dezevira-cli.exe split --quiet --size-kb 100 d.bin && mv d.bin d.orig &&
   wine dezevira-cli.exe join --quiet d.bin.fsm && cmp d.bin d.orig) >/dev/null ||
  { echo "dist/windows/x86_64/dezevira-cli.exe failed its round trip" >&2; rm -rf "$check"; exit 1; }
rm -rf "$check"
echo "dist/windows/x86_64/dezevira-cli.exe: a split and join round trip is byte-exact"
