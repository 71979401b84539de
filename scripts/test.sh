#!/usr/bin/env bash
# Sets up the machine, builds with warnings as errors, runs every test, then runs the tests again
# under AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz targets for a short time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh ci
ctest --test-dir build/ci --output-on-failure -j "$(nproc)"
bash scripts/build.sh asan
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build/asan --output-on-failure -j "$(nproc)" -LE no-asan
if [ -x scripts/fuzz.sh ]; then bash scripts/fuzz.sh; fi
