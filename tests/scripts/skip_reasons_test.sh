#!/usr/bin/env bash
# scripts/skip-reasons.sh over a CTest log in the form CTest 3.25 writes it:
# a test skipped with a reason of two lines, one skipped without a reason, a
# passed test whose output mentions a skipped row, and a failed test.
set -euo pipefail
script=$1
log=$(mktemp)
trap 'rm -f "$log"' EXIT
cat >"$log" <<'LOG'
Start testing: Dec 25 18:08 UTC
----------------------------------------------------------
12/40 Testing: Session.ReadOnlyProgramFolder
12/40 Test: Session.ReadOnlyProgramFolder
Command: "hardening_tests" "--gtest_filter=Session.ReadOnlyProgramFolder" "--gtest_also_run_disabled_tests"
Directory: tests/hardening
"Session.ReadOnlyProgramFolder" start time: Dec 25 18:08 UTC
Output:
----------------------------------------------------------
Running main() from ./googletest/src/gtest_main.cc
[ RUN      ] Session.ReadOnlyProgramFolder
tests/hardening/settings_files_test.cpp:241: Skipped
this user can write
to any folder
[  SKIPPED ] Session.ReadOnlyProgramFolder (30 ms)
[  PASSED  ] 0 tests.
[  SKIPPED ] 1 test, listed below:
[  SKIPPED ] Session.ReadOnlyProgramFolder
<end of output>
Test time =   0.06 sec
----------------------------------------------------------
Test Pass Reason:
Skip regular expression found in output. Regex=[\[  SKIPPED \]]
"Session.ReadOnlyProgramFolder" end time: Dec 25 18:08 UTC
"Session.ReadOnlyProgramFolder" time elapsed: 00:00:00
----------------------------------------------------------

3/40 Testing: Cartridges/Drawing.Everything/public_SPRITE  # GetParam() = public_SPRITE
3/40 Test: Cartridges/Drawing.Everything/public_SPRITE  # GetParam() = public_SPRITE
Output:
----------------------------------------------------------
[ RUN      ] Cartridges/Drawing.Everything/public_SPRITE
tests/whole_cartridges/cartridges_test.cpp:80: Skipped

[  SKIPPED ] Cartridges/Drawing.Everything/public_SPRITE (0 ms)
<end of output>
Test time =   0.01 sec
----------------------------------------------------------

7/40 Testing: Session.RejectedFiles
7/40 Test: Session.RejectedFiles
Output:
----------------------------------------------------------
[ RUN      ] Session.RejectedFiles
  (an unreadable file: skipped, this user reads any file)
[       OK ] Session.RejectedFiles (4 ms)
<end of output>
Test time =   0.04 sec
----------------------------------------------------------
Test Passed.

9/40 Testing: Png.Reads
9/40 Test: Png.Reads
Output:
----------------------------------------------------------
[ RUN      ] Png.Reads
tests/platform/png_test.cpp:50: Failure
[  FAILED  ] Png.Reads (1 ms)
<end of output>
Test time =   0.01 sec
----------------------------------------------------------
Test Failed.
LOG
expected='  Cartridges/Drawing.Everything/public_SPRITE: (no reason given)
  Session.ReadOnlyProgramFolder: this user can write to any folder'
got=$(bash "$script" "$log")
if [ "$got" != "$expected" ]; then
  printf 'expected:\n%s\ngot:\n%s\n' "$expected" "$got" >&2
  exit 1
fi
# A run that skipped nothing prints nothing.
printf '1/1 Test: A.B\nOutput:\n[       OK ] A.B (1 ms)\n' >"$log"
[ -z "$(bash "$script" "$log")" ] || { echo "printed reasons for a run without skips" >&2; exit 1; }
echo "ok"
