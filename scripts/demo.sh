#!/usr/bin/env bash
# Sets up the machine, builds, and runs the demo host: whole capture sessions on the library's
# virtual cameras with a screenshot of every screen.
#
# usage: scripts/demo.sh [--pages N] [output folder [photo folder]]
#   --pages N      pages of the camera session, 2 to 8 (default 3)
#   output folder  where the pages, documents, code images and the screenshots (in its screens
#                  folder) go, made with any missing parents; a relative folder is taken from the
#                  folder the command is run in (default: DobrelantDemoWorking1 in the documents
#                  folder, which DOBRELANT_DOCUMENTS_DIR sets)
#   photo folder   the photos (JPEG or PNG, at least two) that the photo-library session shows as
#                  the phone's library; the user picks the first two by name (default: the sample photos)
#   --help         this text
set -euo pipefail
for argument in "$@"; do
  if [ "$argument" = --help ] || [ "$argument" = -h ]; then
    sed -n '/^# usage:/,/^# *--help/s/^# \{0,1\}//p' "$0"
    exit 0
  fi
done
# Set-up and build run in the repository; the demo runs where it was asked for, so that its
# folders are taken from there.
repository=$(cd "$(dirname "$0")/.." && pwd)
(cd "$repository" && bash scripts/setup.sh && bash scripts/build.sh release dobrelant_demo)
exec "$repository/build/release/examples/demo_host/dobrelant_demo" "$@"
