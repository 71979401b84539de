#!/usr/bin/env bash
# Runs one build's test stage with the settings CI gives it. Usage:
#   scripts/run-tests.sh ci|asan|tsan [ctest arguments...]
# The build must exist (scripts/build.sh KIND). TEST_JOBS sets how many tests run at once (default:
# the cores this process may use); TEST_TIMEOUT_SCALE multiplies the hang bound of each test.
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:?usage: scripts/run-tests.sh ci|asan|tsan [ctest arguments...]}
shift
jobs=${TEST_JOBS:-$(nproc)}
scale=${TEST_TIMEOUT_SCALE:-1}
# A test's time limit only stops a hang: no test comes near it on a loaded machine of two cores.
hang_bound=$((600 * scale))
common=(--test-dir "build/$kind" --output-on-failure -j "$jobs" --timeout "$hang_bound")
case "$kind" in
  ci) exec ctest "${common[@]}" "$@" ;;
  asan) exec env ASAN_OPTIONS=detect_leaks=1 ctest "${common[@]}" -LE no-asan "$@" ;;
  # The camera screen's tests run real threads (video queue, detection, photo output) against the
  # main queue, and the console's and exit holds' tests (label threads) are about threads that meet:
  # they are the ones ThreadSanitizer runs.
  tsan) exec env TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp" \
    ctest "${common[@]}" -L 'camera|threads' "$@" ;;
  *) echo "run-tests.sh: unknown build kind: $kind" >&2; exit 2 ;;
esac
