#!/usr/bin/env bash
# Installs what building and running needs, builds the programs (all that
# cmake --install installs) and starts the desktop program. It needs a
# graphical session (X11 or Wayland).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
build=${BUILD_DIR:-build}
# Without the tests and benchmarks, whose libraries only the test set installs.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILLARO_TESTS=OFF -DQUILLARO_BENCH=OFF
cmake --build "$build"
exec "$build/app/quillaro"
