#!/usr/bin/env bash
# Renders sample document photos with their true corners and measures the shipped corner model on
# them. Usage: bench/corner_accuracy/run_corner_accuracy.sh [build dir] [count] [seed]
# (the build must have been configured with -DDOBRELANT_BUILD_BENCH=ON).
set -euo pipefail
build=${1:-build/bench}
count=${2:-40}
seed=${3:-7}
cmake --build "$build" --target corner_accuracy sample_photo_renderer dobrelant_corner_asset >/dev/null
photos=$(mktemp -d)
trap 'rm -rf "$photos"' EXIT
"$build/tools/sample_photos/sample_photos" "$photos" "$count" "$seed"
"$build/bench/corner_accuracy/corner_accuracy" "$photos"
