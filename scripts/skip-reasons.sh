#!/usr/bin/env bash
# Prints each skipped test of a CTest run with the reason it gave, one line
# each, sorted: "  NAME: REASON". CTest's summary lists skipped tests without
# their reasons; the log of the run (LastTest.log) has every test's output,
# where GoogleTest puts the reason between its "Skipped" line and SKIPPED.
# Prints nothing when no test was skipped.
set -euo pipefail
log=${1:?usage: skip-reasons.sh BUILD/Testing/Temporary/LastTest.log}
awk '
  /^[0-9]+\/[0-9]+ Test: / { name = $3; reason = ""; inside = 0; next }
  /: Skipped$/ { inside = 1; next }
  inside && /^\[  SKIPPED \]/ {
    print "  " name ": " (reason == "" ? "(no reason given)" : reason)
    inside = 0
    next
  }
  inside && NF { reason = reason (reason == "" ? "" : " ") $0 }
' "$log" | sort
