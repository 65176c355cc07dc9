#!/usr/bin/env bash
# Builds the Debian package with scripts/package.sh and checks it without
# installing it on this machine: its metadata and file list (dpkg-deb), the
# desktop entry (desktop-file-validate), the metainfo (appstreamcli validate
# --pedantic), the manual pages (groff), lintian (no errors), and, unpacked into a
# throw-away root with dpkg-deb -x, the programs it holds and how a desktop that
# looks there sees main files (xdg-mime).
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

version=$(sed -nE 's/^project\(Dezevira VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "FAIL: no version in CMakeLists.txt"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bash scripts/package.sh | tee "$work/package.log" || { echo "FAIL: scripts/package.sh failed"; exit 1; }
built=$(tail -n 1 "$work/package.log")
deb=dist/dezevira_${version}_amd64.deb
[ "$built" = "$deb" ] || fail "scripts/package.sh wrote \"$built\", expected \"$deb\""
[ -f "$deb" ] || { echo "FAIL: no $deb"; exit 1; }

grep -qF "Install (version $version," README.md && grep -qF "./$deb" README.md ||
  fail "the README's Install block does not name version $version and $deb"

# --- Metadata ---
field() { dpkg-deb -f "$deb" "$1"; }
for expected in "Package=dezevira" "Version=$version" "Architecture=amd64" "Section=utils" \
  "Priority=optional"; do
  name=${expected%%=*}
  [ "$(field "$name")" = "${expected#*=}" ] || fail "$name is \"$(field "$name")\", expected \"${expected#*=}\""
done
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^\>]+@[^\>]+\>$ ]] || fail "Maintainer \"$(field Maintainer)\" is not \"Name <address>\""
[ -n "$(field Description | head -n 1)" ] || fail "the Description has no summary"
# Computed from the programs' libraries: the C++ runtime, Qt (its widgets, and its
# D-Bus for the dock and the notifications), libjpeg and libcrypto, each with a
# lowest version.
depends=$(field Depends)
for library in libc6 libstdc++6 libqt6widgets6 libqt6dbus6 libjpeg62-turbo libssl3; do
  [[ ", $depends" == *", $library (>= "[0-9]* ]] || fail "Depends lacks a versioned $library: $depends"
done
[ "$(field Recommends)" = "xdg-utils, qt6-wayland" ] ||
  fail "Recommends is \"$(field Recommends)\", expected \"xdg-utils, qt6-wayland\""

# --- Contents: exactly these files, owned by root, with the usual modes ---
appstream_id=$(sed -nE 's/^set\(DEZEVIRA_APPSTREAM_ID "([^"]+)".*/\1/p' CMakeLists.txt)
[ -n "$appstream_id" ] || fail "no DEZEVIRA_APPSTREAM_ID in CMakeLists.txt"
icon_sizes="16 24 32 48 64 128 256 512"
expected_files="-rwxr-xr-x ./usr/bin/dezevira
-rwxr-xr-x ./usr/bin/dezevira-cli
-rw-r--r-- ./usr/share/applications/$appstream_id.desktop
-rw-r--r-- ./usr/share/bash-completion/completions/dezevira-cli
-rw-r--r-- ./usr/share/doc/dezevira/changelog.gz
-rw-r--r-- ./usr/share/doc/dezevira/copyright
$(for size in $icon_sizes; do echo "-rw-r--r-- ./usr/share/icons/hicolor/${size}x$size/apps/dezevira.png"; done)
-rw-r--r-- ./usr/share/man/man1/dezevira-cli.1.gz
-rw-r--r-- ./usr/share/man/man1/dezevira.1.gz
-rw-r--r-- ./usr/share/metainfo/$appstream_id.metainfo.xml
-rw-r--r-- ./usr/share/mime/packages/$appstream_id.xml"
listing=$(dpkg-deb -c "$deb") || fail "dpkg-deb -c failed"
files=$(awk '$1 !~ /^d/ {print $1, $6}' <<<"$listing" | LC_ALL=C sort)
[ "$files" = "$(LC_ALL=C sort <<<"$expected_files")" ] ||
  fail "the package holds other files than expected:$(diff <(LC_ALL=C sort <<<"$expected_files") <(echo "$files"))"
awk '$2 != "root/root" {print}' <<<"$listing" | grep -q . && fail "files not owned by root: $(awk '$2 != "root/root"' <<<"$listing")"
awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" {print}' <<<"$listing" | grep -q . &&
  fail "folders without mode 755: $(awk '$1 ~ /^d/ && $1 != "drwxr-xr-x"' <<<"$listing")"

# --- Unpacked into a throw-away root ---
root=$work/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"

desktop=$root/usr/share/applications/$appstream_id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
exec_line=$(sed -nE 's/^Exec=(.*)/\1/p' "$desktop")
[ "$exec_line" = "dezevira %f" ] || fail "the desktop entry runs \"$exec_line\", expected \"dezevira %f\""
[ -x "$root/usr/bin/${exec_line%% *}" ] || fail "the desktop entry starts \"${exec_line%% *}\", which the package lacks"
icon=$(sed -nE 's/^Icon=(.*)/\1/p' "$desktop")
for size in $icon_sizes; do
  [ "$(file -b "$root/usr/share/icons/hicolor/${size}x$size/apps/$icon.png" | cut -d, -f1-2)" = "PNG image data, $size x $size" ] ||
    fail "the ${size}x$size icon \"$icon\" is not a $size x $size PNG"
done

metainfo=$root/usr/share/metainfo/$appstream_id.metainfo.xml
appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli rejects the metainfo"
grep -qF "<id>$appstream_id</id>" "$metainfo" || fail "the metainfo's ID is not its file name"
grep -qF "<launchable type=\"desktop-id\">$appstream_id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $appstream_id.desktop"
grep -qF "<release version=\"$version\"" "$metainfo" || fail "the metainfo lacks release $version"

# --- A desktop that looks in the unpacked root: the MIME database and the desktop
# entries' cache are built there as the package's triggers build them on /usr ---
mime_type=application/x-dezevira-main
grep -qx "MimeType=$mime_type;" "$desktop" || fail "the desktop entry does not open $mime_type"
grep -qF "<mediatype>$mime_type</mediatype>" "$metainfo" || fail "the metainfo does not provide $mime_type"
update-mime-database "$root/usr/share/mime" || fail "update-mime-database failed"
update-desktop-database "$root/usr/share/applications" || fail "update-desktop-database failed"
mkdir -p "$work/home"
xdg() {  # no desktop of the user's, nothing but the unpacked root
  env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_DATA_HOME="$work/home/data" \
    XDG_CONFIG_HOME="$work/home/config" XDG_CONFIG_DIRS="$work/home/etc" \
    XDG_DATA_DIRS="$root/usr/share" "$@"
}
main_file() { printf 'Dado Dezevira\r\nVersion 1.00\r\n*Warning* Don'"'"'t modify!\r\nx\r\n3\r\n'; }
main_file >"$work/x.fsm"
main_file >"$work/renamed.set"        # known by its first line alone
printf 'Dado Dezevira\n3\n' >"$work/lf-ended"
printf 'plain text\n' >"$work/other.txt"
# Each case: the file, the type the desktop must see.
while read -r name want; do
  got=$(xdg xdg-mime query filetype "$work/$name")
  [ "$got" = "$want" ] || fail "xdg-mime takes $name for \"$got\", expected \"$want\""
done <<EOF_TYPES
x.fsm $mime_type
renamed.set $mime_type
lf-ended $mime_type
other.txt text/plain
EOF_TYPES
handler=$(xdg xdg-mime query default "$mime_type")
[ "$handler" = "$appstream_id.desktop" ] ||
  fail "xdg-mime names \"$handler\" as the handler of $mime_type, expected $appstream_id.desktop"

for page in "$root"/usr/share/man/man1/*.1.gz; do
  warnings=$(zcat "$page" | groff -man -ww -z 2>&1)
  [ -z "$warnings" ] || fail "groff warns on $(basename "$page"): $warnings"
done
bash tests/docs/completion_test.sh "$root/usr/share/bash-completion/completions/dezevira-cli" >/dev/null ||
  fail "the packaged completion does not complete as it should"
zcat "$root/usr/share/doc/dezevira/changelog.gz" | head -n 1 | grep -qF "dezevira ($version)" ||
  fail "the changelog does not start with version $version"

# The unpacked programs find their libraries, and the command-line tool works.
for program in dezevira dezevira-cli; do
  missing=$(ldd "$root/usr/bin/$program" | grep 'not found')
  [ -z "$missing" ] || fail "$program lacks libraries: $missing"
done
cli=$root/usr/bin/dezevira-cli
[ "$("$cli" --version)" = "dezevira-cli $version" ] || fail "dezevira-cli --version says \"$("$cli" --version)\""
mkdir "$work/set"
head -c 5000 /dev/urandom >"$work/set/data"
cp "$work/set/data" "$work/original"
if "$cli" split --size-kb 2 "$work/set/data" >/dev/null && rm "$work/set/data" &&
  "$cli" join "$work/set/data.fsm" >/dev/null; then
  cmp -s "$work/original" "$work/set/data" || fail "the packaged dezevira-cli joined other bytes than it split"
  [ -f "$work/set/data.3.fss" ] && [ ! -e "$work/set/data.4.fss" ] || fail "a 5000-byte split into 2 KB did not give 3 segments"
else
  fail "the packaged dezevira-cli could not split and join a file"
fi

# --- lintian: errors fail; what else it says is printed ---
lintian_out=$(lintian --fail-on error --display-info --pedantic "$deb" 2>&1)
lintian_status=$?
grep -v 'running with root privileges' <<<"$lintian_out" | sed 's/^/  lintian: /'
((lintian_status == 0)) || fail "lintian reports errors"

if ((failures)); then
  echo "package: $failures failures"
  exit 1
fi
echo "package: $deb checked"
