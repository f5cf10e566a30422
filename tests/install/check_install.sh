#!/usr/bin/env bash
# Installs the build tree into two scratch prefixes, one as a system's and
# one in the installing user's home folder, and checks what lands where.
#   check_install.sh BUILD_DIR DATA_FROM_PROGRAMS PACKAGE_VERSION [PROGRAMS_DIR]
# PROGRAMS_DIR, when the build fixes it, is the programs' folder for both.
set -euo pipefail
build=$1 data_from_programs=$2 version=$3 fixed=${4:-}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quillaro-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $layout: $*" >&2
  failures=$((failures + 1))
}

# check LAYOUT PREFIX PROGRAMS_DIR OTHER_DIR: installs with HOME in the
# scratch folder and checks the tree.
check() {
  local layout=$1 prefix=$2 programs=$3 other=$4
  log=$scratch/install.log
  HOME=$scratch/home cmake --install "$build" --prefix "$prefix" --strip >"$log" 2>&1 ||
    { cat "$log" >&2; exit 1; }

  # The programs, and nothing in the other layout's folder.
  for exe in quillaro quillaro-run; do
    [ -x "$prefix/$programs/$exe" ] || fail "$programs/$exe is missing"
  done
  [ "$programs" = "$other" ] || [ ! -e "$prefix/$other" ] ||
    fail "$other/ was installed: $(ls "$prefix/$other")"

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
}

home=$scratch/home
mkdir -p "$home"
check "system prefix" "$scratch/usr" "${fixed:-games}" bin
check "prefix in the home folder" "$home/.local" "${fixed:-bin}" games

# The installed desktop program keeps its settings in the user's folder, not
# beside itself, though that folder is the user's own: loading the demo
# writes the recent list. Waits for that line (the file may be written
# earlier with other keys), then ends the program.
if [ -z "$fixed" ]; then
  layout="settings of the installed program"
  runtime=$scratch/runtime
  mkdir -m 700 "$runtime"
  settings=$home/.config/quillaro/quillaro.ini
  env -u XDG_CONFIG_HOME HOME="$home" XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen \
    "$home/.local/bin/quillaro" "$home/.local/share/quillaro/roms/demo.nes" \
    >"$scratch/quillaro.log" 2>&1 &
  program=$!
  for _ in $(seq 200); do
    grep -q '^file1=.*/demo\.nes$' "$settings" 2>/dev/null && break
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
  done
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  grep -q '^file1=.*/demo\.nes$' "$settings" 2>/dev/null ||
    fail "no recent list in $settings: $(cat "$scratch/quillaro.log")"
  [ ! -e "$home/.local/bin/quillaro.ini" ] || fail "a settings file beside the program"
fi

[ "$failures" -eq 0 ] || exit 1
echo "install trees checked"
