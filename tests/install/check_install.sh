#!/usr/bin/env bash
# Installs the build tree into a scratch prefix and checks what lands where.
#   check_install.sh BUILD_DIR PROGRAMS_DIR DATA_FROM_PROGRAMS PACKAGE_VERSION
set -euo pipefail
build=$1 programs=$2 data_from_programs=$3 version=$4

prefix=$(mktemp -d "${TMPDIR:-/tmp}/quillaro-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" --strip >"$prefix.log" 2>&1 ||
  { cat "$prefix.log" >&2; rm -f "$prefix.log"; exit 1; }
rm -f "$prefix.log"

# The programs, and nothing in a bin/ beside them.
for exe in quillaro quillaro-run; do
  [ -x "$prefix/$programs/$exe" ] || fail "$programs/$exe is missing"
done
[ "$programs" = bin ] || [ ! -e "$prefix/bin" ] || fail "bin/ was installed: $(ls "$prefix/bin")"

# What the program looks up relative to its own folder is where it was put.
data=$prefix/$programs/$data_from_programs
for f in readme.txt roms/demo.nes; do
  [ -f "$data/$f" ] || fail "$programs/$data_from_programs/$f is missing"
done

# Stripped as Debian strips: no symbols, no debug sections, no compiler notes.
for exe in quillaro quillaro-run; do
  sections=$(readelf -S -W "$prefix/$programs/$exe")
  for s in .symtab .debug_info .comment; do
    ! grep -q " \\$s " <<<"$sections" || fail "$exe still has $s"
  done
done

# The desktop entry starts a program that is installed, under a name the
# desktop finds on its path, and names an icon that is installed.
desktop=$prefix/share/applications/org.quillaro.quillaro.desktop
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
exec_program=${exec_line%% *}
[ -x "$prefix/$programs/$exec_program" ] || fail "Exec=$exec_line names no installed program"
icon=$(sed -n 's/^Icon=//p' "$desktop")
for size in 16 32 64 128; do
  [ -f "$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png" ] ||
    fail "no ${size}x${size} icon named $icon"
done
[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon named $icon"

# Manual pages, compressed, of this version.
for page in quillaro quillaro-run; do
  gz=$prefix/share/man/man6/$page.6.gz
  if [ ! -f "$gz" ]; then
    fail "share/man/man6/$page.6.gz is missing"
    continue
  fi
  th=$(gzip -dc "$gz" | sed -n '/^\.TH /{p;q}')
  [[ $th == ".TH ${page^^} 6 "*"\"Quillaro ${version%-*}\""* ]] || fail "$page.6 starts: $th"
done

# The documentation folder: licence, the package's changelog for this
# version, the read-me.
doc=$prefix/share/doc/quillaro
head -n 1 "$doc/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not in the machine-readable format"
top=$(gzip -dc "$doc/changelog.Debian.gz" | head -n 1)
[[ $top == "quillaro ($version) "* ]] || fail "changelog.Debian.gz starts: $top (package $version)"
cmp -s "$doc/readme.txt" "$data/readme.txt" || fail "the two readme.txt differ"

# The installed runner plays the installed demo.
out=$("$prefix/$programs/quillaro-run" --frames 30 "$data/roms/demo.nes") ||
  fail "the installed quillaro-run failed: $out"

[ "$failures" -eq 0 ] || exit 1
echo "install tree under $programs/ checked"
