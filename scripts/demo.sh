#!/usr/bin/env bash
# Sets up the machine, builds, and runs the demo host on the bundled sample photos.
# Usage: scripts/demo.sh [output folder]   (default: demo-output/)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh release dobrelant_demo
out=${1:-demo-output}
mkdir -p "$out"
exec build/release/examples/demo_host/dobrelant_demo "$out"
