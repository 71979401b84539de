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
stage tests ctest --test-dir build/ci --output-on-failure -j "$(nproc)"
stage "build (ASan+UBSan)" bash scripts/build.sh asan
# LeakSanitizer can rarely deadlock against a thread that is still starting while a test exits; a
# test that hangs is stopped and run again rather than holding CI until its limit.
stage "tests (ASan+UBSan)" env ASAN_OPTIONS=detect_leaks=1 \
  ctest --test-dir build/asan --output-on-failure -j "$(nproc)" -LE no-asan --timeout 300 --repeat after-timeout:3
# The camera screen's tests run real threads (video queue, detection, photo output) against the
# main queue: run them under ThreadSanitizer too, building only what they need.
stage "build (TSan)" bash scripts/build.sh tsan camera_geometry_tests camera_screen_tests dobrelant_resources
stage "tests (TSan)" env TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp" \
  ctest --test-dir build/tsan --output-on-failure -j "$(nproc)" -L camera --timeout 300
if [ -x scripts/fuzz.sh ]; then stage fuzzers bash scripts/fuzz.sh; fi
