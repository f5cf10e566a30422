#!/usr/bin/env bash
# scripts/check-layers.py on small trees of its own: a clean one, whose
# includes point within a layer, downwards, through the processor's one door
# into the picture unit, and to Qt from where Qt may be used; then the same
# tree with one upward include and one Qt header below the Qt layer, which
# must be named, each by file and line, and fail the check.
#   check_layers_test.sh PYTHON SCRIPT
set -euo pipefail
python=$1 script=$2
tree=$(mktemp -d "${TMPDIR:-/tmp}/quillaro-layers.XXXXXX")
trap 'rm -rf "$tree"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# put FILE LINE...: a source of the fixture tree, one include a line.
put() {
  local file=$tree/$1
  shift
  mkdir -p "$(dirname "$file")"
  printf '%s\n' "$@" >"$file"
}
put platform/file.h '#pragma once' '#include <string>'
put cpu/cpu.cpp '#include "cpu/cpu.h"' '#include "ppu/bus.h"' '#include "platform/file.h"'
put cartridge/ines.cpp '#include "cpu/cpu.h"' '#include "settings/ini.h"'
put frontend/window.h '#include "cartridge/ines.h"' '#include <vector>'
put qt/view.cpp '#include <QWidget>' '#include "frontend/window.h"'
put app/main.cpp '#include <QApplication>' '#include "qt/view.h"'
put tests/view_test.cpp '#include <QTest>' '#include "app/main.h"' '#include "tools/runner.h"'

run() {
  status=0
  out=$("$python" "$script" "$tree") || status=$?
}

run
[ "$status" -eq 0 ] || fail "the clean tree fails with status $status: $out"
[ "$out" = "check-layers: every include points to its own layer or one below" ] ||
  fail "the clean tree gives: $out"

put platform/surface.cpp '#include "platform/file.h"' '' '#include "frontend/window.h"'
put frontend/keys.cpp '#include "frontend/window.h"' '#  include <QKeyEvent>'
run
[ "$status" -eq 1 ] || fail "the faulty tree gives status $status"
faults=$(grep -v '^check-layers: ' <<<"$out" || true)
expected='frontend/keys.cpp:2: control layer (frontend/) includes Qt'"'"'s <QKeyEvent>
platform/surface.cpp:3: platform layer (platform/) includes "frontend/window.h" of the control layer (frontend/) above it'
[ "$faults" = "$expected" ] || fail "the faulty tree gives:
$out"
grep -q '^check-layers: 2 include(s) point upwards' <<<"$out" || fail "no count of 2 in: $out"

[ "$failures" -eq 0 ] || exit 1
echo "the layer check passes the clean tree and names both faults"
