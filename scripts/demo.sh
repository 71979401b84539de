#!/usr/bin/env bash
# Sets up the machine, builds, and runs the demo host: whole capture sessions on the library's
# virtual cameras with a screenshot of every screen.
# Usage: scripts/demo.sh [--pages N, 2 to 8] [output folder, made with any missing parents]
#   (default folder: DobrelantDemoWorking1 in the documents folder, which DOBRELANT_DOCUMENTS_DIR sets)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh release dobrelant_demo
exec build/release/examples/demo_host/dobrelant_demo "$@"
