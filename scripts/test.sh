#!/usr/bin/env bash
# Sets up the machine, builds with warnings as errors, runs every test, then runs the tests again
# under AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz targets for a short time.
# At its end (or where it fails) it prints how long each stage took.
set -euo pipefail
cd "$(dirname "$0")/.."

stage_lines=()
# The stage under way: a failing command ends the script inside it (set -e), so the closing list
# takes it from here.
running_stage=
running_since=0
stage_line() {
  local name=$1 start=$2
  printf '%-22s %4d:%02d' "$name" $(((SECONDS - start) / 60)) $(((SECONDS - start) % 60))
}
stage() {
  running_stage=$1 running_since=$SECONDS
  shift
  "$@"
  stage_lines+=("$(stage_line "$running_stage" "$running_since")")
  running_stage=
}
report_stages() {
  local status=$?
  if [ -n "$running_stage" ]; then stage_lines+=("$(stage_line "$running_stage" "$running_since")  (failed)"); fi
  echo "test.sh: time per stage (m:ss)"
  for line in "${stage_lines[@]}"; do echo "  $line"; done
  printf '  %-22s %4d:%02d\n' total $((SECONDS / 60)) $((SECONDS % 60))
  exit "$status"
}
trap report_stages EXIT

stage setup bash scripts/setup.sh
stage "build (-Werror)" bash scripts/build.sh ci
stage tests bash scripts/run-tests.sh ci
stage "build (ASan+UBSan)" bash scripts/build.sh asan
# LeakSanitizer can rarely deadlock against a thread that is still starting while a test exits; a
# test that hangs is stopped and run again rather than holding CI until its limit.
stage "tests (ASan+UBSan)" bash scripts/run-tests.sh asan --repeat after-timeout:3
stage "build (TSan)" bash scripts/build.sh tsan camera_geometry_tests camera_screen_tests dobrelant_resources
stage "tests (TSan)" bash scripts/run-tests.sh tsan
if [ -x scripts/fuzz.sh ]; then stage fuzzers bash scripts/fuzz.sh; fi
