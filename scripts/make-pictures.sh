#!/usr/bin/env bash
# Makes the pictures of docs/pictures/ from the real desktop program: starts a
# virtual display (Xvfb) with a window manager (openbox), runs the built
# program on the demo cartridge, plays it with xdotool and takes each window
# with ImageMagick's import. Run it again whenever the window changes, look at
# the pictures, and commit them.
#
#   bash scripts/make-pictures.sh          after bash scripts/test.sh
#
# BUILD_DIR names another build folder; PICTURES_DISPLAY a display number to
# use (else the first free one). The tools come with `install-deps.sh test`.
#
# The build folder is left as it was: the program runs as a copy of its folder
# in a scratch folder, with its own home there, so that its settings file,
# recent list and states go there and the user's own stay untouched. Every
# process started here is ended, and the scratch folder removed, on any exit.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build}
out=docs/pictures
program=$build/app/quillaro
for tool in Xvfb openbox xdotool import; do
  command -v "$tool" >/dev/null ||
    { echo "make-pictures: $tool is missing: run bash scripts/install-deps.sh test" >&2; exit 1; }
done
[ -x "$program" ] || { echo "make-pictures: no $program: build first" >&2; exit 1; }

# A scratch folder of a fixed name, so that the ROM browser's folder tree is
# the same in every run. mkdir refuses one that is there already (another run,
# or one that was killed: remove it then).
work=${TMPDIR:-/tmp}/quillaro-pictures
mkdir -m 700 "$work" ||
  { echo "make-pictures: $work is in the way: another run, or remove it" >&2; exit 1; }
pids=()
cleanup() {
  # Newest first: the program, then the window manager, then the display.
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# The program's folder as the build makes it: the program, readme.txt and
# roms/demo.nes. The settings start as the designed ones, with Real Speed on:
# the demo moves by frames and looks as it should at the console's speed.
app=$work/quillaro
mkdir -p "$app" "$work/home" "$work/run"
chmod 700 "$work/run"
cp "$program" "$build/app/readme.txt" "$app/"
cp -r "$build/app/roms" "$app/roms"
cartridge=$app/roms/demo.nes

export HOME=$work/home XDG_RUNTIME_DIR=$work/run MAGICK_TMPDIR=$work TMPDIR=$work
export XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_CACHE_HOME=$work/home/.cache LANG=C.UTF-8 LC_ALL=C.UTF-8
unset WAYLAND_DISPLAY QT_QPA_PLATFORM SESSION_MANAGER

# The display: a given number, or the first free one, which Xvfb itself
# writes to the file it is given (-displayfd).
if [ -n "${PICTURES_DISPLAY:-}" ]; then
  Xvfb ":$PICTURES_DISPLAY" -screen 0 1280x960x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  number=$PICTURES_DISPLAY
else
  Xvfb -displayfd 3 -screen 0 1280x960x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  number=$(tr -d '\n' <"$work/display")
fi
export DISPLAY=:$number
for _ in $(seq 100); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  kill -0 "${pids[0]}" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

# Holds key $1 for $2 seconds.
hold() {
  xdotool keydown "$1"
  sleep "$2"
  xdotool keyup "$1"
}
# Takes window $1 with the window manager's frame into $out/$2.png: the
# smallest PNG, without the time stamps that would change it on every run.
take() {
  import -window "$1" -frame "$work/shot.png"
  convert "$work/shot.png" -strip -define png:exclude-chunks=date,time \
    -define png:compression-level=9 "$out/$2.png"
  echo "make-pictures: $out/$2.png ($(stat -c %s "$out/$2.png") bytes)"
}

# Starts the program on the demo with the window size $1 (original, 2, 3 or
# 4) and Real Speed on: the demo moves by frames and looks as it should at
# the console's speed. Sets $main to its main window, once shown.
start() {
  rm -f "$app/quillaro.ini"
  printf '[Video]\nspeed=real\nsize=%s\n' "$1" >"$app/quillaro.ini"
  "$app/quillaro" "$cartridge" >>"$work/quillaro.log" 2>&1 &
  pids+=($!)
  main=$(timeout 30 xdotool search --sync --onlyvisible --pid "${pids[-1]}" | head -n 1) || true
  [ -n "$main" ] ||
    { echo "make-pictures: the program showed no window:" >&2; cat "$work/quillaro.log" >&2; exit 1; }
  xdotool windowactivate --sync "$main"
  sleep 2
}
# Ends the program started last, as Main -> Quit does.
stop() {
  xdotool windowactivate --sync "$main" key F9
  wait "${pids[-1]}" || { echo "make-pictures: the program failed:" >&2; cat "$work/quillaro.log" >&2; exit 1; }
  unset 'pids[-1]'
}
# The dialog that has the focus once it is shown, other than the main window.
dialog() {
  local w
  for _ in $(seq 50); do
    w=$(xdotool getactivewindow)
    [ "$w" != "$main" ] && { echo "$w"; return; }
    sleep 0.1
  done
  echo "make-pictures: no window opened" >&2
  exit 1
}

mkdir -p "$out"
start original

# The demo played: the fish steered right and down, bubbles blown.
hold Right 0.8
hold Down 0.5
for _ in 1 2 3; do
  xdotool key x
  sleep 0.25
done
take "$main" demo

# The ROM browser, opened on the demo's folder.
xdotool key ctrl+l
browser=$(dialog)
sleep 0.5
take "$browser" rom-browser
xdotool key Escape
sleep 0.5

# Machine -> Configure Keys..., near the end of the second menu. Main and
# Machine share Alt+M (each press goes on to the next), so the menu is opened
# with a click on its title, the second in the menu bar. The entry has no key
# of its own: go up from the end, one entry more each try, until the window
# that opens is Configure Keys.
keys=
for up in 1 2 3 4 5 6; do
  xdotool windowactivate --sync "$main" mousemove --window "$main" 75 10 click 1
  sleep 0.5
  for _ in $(seq "$up"); do xdotool key Up; done
  xdotool key Return
  sleep 0.8
  w=$(xdotool getactivewindow)
  if [ "$w" != "$main" ] && [ "$(xdotool getwindowname "$w")" = "Configure Keys" ]; then
    keys=$w
    break
  fi
  # Another entry's window, box or submenu: close it and try the next.
  for _ in 1 2 3; do
    xdotool key Escape
    sleep 0.3
  done
done
[ -n "$keys" ] || { echo "make-pictures: Configure Keys was not found in the Machine menu" >&2; exit 1; }
xdotool mousemove 0 0
take "$keys" configure-keys
xdotool key Escape
sleep 0.5
stop

# The enlarged window: every pixel a 2 x 2 block.
start 2
hold Left 0.6
xdotool key z
sleep 0.5
take "$main" picture-2x
stop
echo "make-pictures: done"
