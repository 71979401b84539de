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
if [ -x scripts/fuzz.sh ]; then bash scripts/fuzz.sh; fi
