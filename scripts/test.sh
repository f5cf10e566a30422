#!/usr/bin/env bash
# Installs what is needed, builds everything and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILLARO_TESTS=ON -DQUILLARO_BENCH=ON
cmake --build "$build"
status=0
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || status=$?
# CTest lists skipped tests without their reasons; say them.
log=$build/Testing/Temporary/LastTest.log
if [ -f "$log" ]; then
  reasons=$(bash scripts/skip-reasons.sh "$log")
  if [ -n "$reasons" ]; then
    echo
    echo "Why tests were skipped:"
    echo "$reasons"
  fi
fi
exit "$status"
