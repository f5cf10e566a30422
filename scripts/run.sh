#!/usr/bin/env bash
# Installs what building and running needs, builds the desktop program and
# starts it. It needs a graphical session (X11 or Wayland).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
build=${BUILD_DIR:-build}
# Without the tests and benchmarks, whose libraries only the test set installs.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILLARO_TESTS=OFF -DQUILLARO_BENCH=OFF
cmake --build "$build" --target quillaro
exec "$build/app/quillaro"
