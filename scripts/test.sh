#!/usr/bin/env bash
# Sets up the machine, builds with warnings as errors, runs every test, then runs the tests again
# under AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz targets for a short time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh ci
ctest --test-dir build/ci --output-on-failure -j "$(nproc)"
bash scripts/build.sh asan
# LeakSanitizer can rarely deadlock against a thread that is still starting while a test exits; a
# test that hangs is stopped and run again rather than holding CI until its limit.
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build/asan --output-on-failure -j "$(nproc)" -LE no-asan \
  --timeout 300 --repeat after-timeout:3
# The camera screen's tests run real threads (video queue, detection, photo output) against the
# main queue: run them under ThreadSanitizer too, building only what they need.
bash scripts/build.sh tsan camera_geometry_tests camera_screen_tests dobrelant_resources
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp" ctest --test-dir build/tsan --output-on-failure \
  -j "$(nproc)" -L camera --timeout 300
if [ -x scripts/fuzz.sh ]; then bash scripts/fuzz.sh; fi
