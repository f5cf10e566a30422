#!/usr/bin/env bash
# Installs from Debian's packages what Quillaro needs, in one of two sets:
#
#   install-deps.sh run    building and running the desktop program (scripts/run.sh)
#   install-deps.sh test   that and the test suite, benchmarks, sanitizer and
#                          fuzzing builds and the package checks (scripts/test.sh,
#                          .ci/run); the default
#
# Safe to run again: only what is missing is installed.
set -euo pipefail

# Building and running the desktop program.
run_packages=(
  cmake ninja-build g++ pkg-config
  # Qt 6 Widgets, and the keyboard library its CMake files look for
  qt6-base-dev qt6-base-dev-tools libgl-dev libxkbcommon-dev
  # Qt's Wayland platform: without it, a Wayland session without XWayland
  # cannot show the window (qt6-qpa-plugins has X11's, not Wayland's)
  qt6-wayland
  # gamepads: SDL2's game-controller layer
  libsdl2-dev
  # the event pumps ask Qt's glib event loop whether anything is pending
  libglib2.0-dev
  # the demo cartridge is assembled from tests/roms (ca65, ld65)
  cc65
  # quillaro-run writes PNG files
  zlib1g-dev
  # Help opens readme.txt with xdg-open
  xdg-utils
  # screenshots go to the pictures folder that xdg-user-dir names
  xdg-user-dirs
)

# The tests and everything CI runs, on top of the run set.
test_packages=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # the include check of the layers (scripts/check-layers.py)
  python3
  # a font for the Qt tests on the offscreen platform
  fonts-dejavu-core
  # the libFuzzer harnesses and the core under valgrind
  clang libclang-rt-14-dev valgrind
  # the desktop entry, AppStream data and the Debian package
  desktop-file-utils appstream dpkg-dev file lintian
  # trying the real window without a screen: a virtual display, a window
  # manager, key presses and screenshots
  xvfb openbox xdotool imagemagick x11-apps
)

case "${1:-test}" in
run) packages=("${run_packages[@]}") ;;
test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
*)
  echo "usage: install-deps.sh [run|test]" >&2
  exit 2
  ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# Root or sudo only when something is missing: a user whose machine has it
# all needs neither.
if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "install-deps: missing ${missing[*]}; run as root, or install sudo and allow this user to use it" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
# sudo resets the environment, so the front end is set on the far side: apt
# never stops to ask, also on a terminal.
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q --no-install-recommends "${missing[@]}"
