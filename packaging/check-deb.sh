#!/usr/bin/env bash
# Checks a built Debian package: lintian finds no error, warning, note or
# pedantic hint beyond the package's overrides; then it is unpacked into a
# temporary root (dpkg -x, nothing is installed on the machine), its desktop
# entry and AppStream data are validated, the installed quillaro-run runs the
# installed demo cartridge, and the installed program prints its version and
# starts offscreen for a moment, without a cartridge and with the demo.
#
#   bash packaging/check-deb.sh build/package/quillaro_1.0.8-1_amd64.deb
set -euo pipefail

deb=${1:?usage: check-deb.sh PACKAGE.deb}
root=$(mktemp -d /tmp/quillaro-deb.XXXXXX)
trap 'rm -rf "$root"' EXIT
# lintian leaves its ELF cache files in TMPDIR; they go with the rest.
mkdir "$root/tmp"

fail() {
  echo "check-deb: $*" >&2
  exit 1
}

echo "check-deb: $(dpkg-deb -f "$deb" Package) $(dpkg-deb -f "$deb" Version)," \
  "depends on: $(dpkg-deb -f "$deb" Depends)"
[ -n "$(dpkg-deb -f "$deb" Depends)" ] || fail "no dependencies were computed"
[ "$(dpkg-deb -f "$deb" Recommends)" = "xdg-utils, qt6-wayland" ] ||
  fail "xdg-utils and qt6-wayland are not recommended"

# Every tag lintian shows, down to the pedantic ones, fails the check; the
# overridden ones are listed with their reasons. (Shown overrides would count
# towards --fail-on, hence two runs.)
lintian_out=$(TMPDIR=$root/tmp lintian -I --pedantic --fail-on error,warning,info,pedantic "$deb" 2>&1) ||
  { echo "$lintian_out" >&2; fail "lintian reports the tags above"; }
TMPDIR=$root/tmp lintian -I --pedantic --show-overrides "$deb" 2>&1 | grep -v "^running with root privileges" || true
echo "check-deb: lintian: nothing beyond the overrides"

dpkg -x "$deb" "$root/install"
usr=$root/install/usr

for f in games/quillaro games/quillaro-run share/quillaro/readme.txt share/quillaro/roms/demo.nes \
  share/applications/org.quillaro.quillaro.desktop \
  share/metainfo/org.quillaro.quillaro.metainfo.xml \
  share/icons/hicolor/scalable/apps/quillaro.svg share/icons/hicolor/128x128/apps/quillaro.png \
  share/man/man6/quillaro.6.gz share/man/man6/quillaro-run.6.gz \
  share/doc/quillaro/copyright share/doc/quillaro/changelog.Debian.gz; do
  [ -e "$usr/$f" ] || fail "missing /usr/$f"
done
top=$(gzip -dc "$usr/share/doc/quillaro/changelog.Debian.gz" | head -n 1)
[[ $top == "quillaro ($(dpkg-deb -f "$deb" Version)) "* ]] ||
  fail "the changelog's last entry is not this version: $top"
for exe in quillaro quillaro-run; do
  if ldd "$usr/games/$exe" | grep -q "not found"; then
    ldd "$usr/games/$exe" >&2
    fail "$exe needs a library that is not installed"
  fi
done

desktop-file-validate "$usr/share/applications/org.quillaro.quillaro.desktop"
appstreamcli validate-tree --pedantic --no-net "$root/install"

# The runner on the demo cartridge: its speed line and a picture.
out=$("$usr/games/quillaro-run" --frames 120 --png "$root/demo.png" "$usr/share/quillaro/roms/demo.nes")
echo "check-deb: quillaro-run: $out"
[[ $out == frames=120\ * ]] || fail "quillaro-run printed: $out"
file "$root/demo.png" | grep -q "PNG image data, 256 x 240" || fail "no 256 x 240 picture written"

# The installed program prints its version without a display.
ver=$("$usr/games/quillaro" --version)
echo "check-deb: quillaro --version: $ver"
[[ $ver == *"$(dpkg-deb -f "$deb" Version | cut -d- -f1)"* ]] || fail "quillaro --version printed: $ver"

# The program does not end by itself, neither on its own nor loading and
# running the demo cartridge given on the command line: it must still be
# running when the timeout ends it, having printed no error. (This finds a
# crash or an abort; a message box would wait offscreen with nobody to close
# it.) Its settings and Qt's runtime files go to folders of this check.
mkdir -p "$root/home" "$root/runtime"
chmod 700 "$root/runtime"
for cart in "" "$usr/share/quillaro/roms/demo.nes"; do
  set +e
  HOME=$root/home XDG_CONFIG_HOME=$root/home/.config XDG_RUNTIME_DIR=$root/runtime \
    QT_QPA_PLATFORM=offscreen timeout 3 "$usr/games/quillaro" ${cart:+"$cart"} >"$root/program.log" 2>&1
  rc=$?
  set -e
  [ "$rc" -eq 124 ] || { cat "$root/program.log" >&2; fail "quillaro $cart ended by itself (exit $rc)"; }
  if grep -Eiq "error|fatal|abort|segmentation|cannot|could not|failed" "$root/program.log"; then
    cat "$root/program.log" >&2
    fail "quillaro $cart printed an error"
  fi
  echo "check-deb: quillaro ${cart:-(no cartridge)} ran for 3 s offscreen; nothing to report"
done
