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
usage() { sed -n '/^# usage:/,/^# *--help/s/^# \{0,1\}//p' "$0"; }
refuse() {
  printf 'scripts/demo.sh: %s\n' "$1" >&2
  usage >&2
  exit 2
}
for argument in "$@"; do
  if [ "$argument" = --help ] || [ "$argument" = -h ]; then
    usage
    exit 0
  fi
done
# The arguments are checked here, in the demo's own words, before the set-up and the build, which
# take minutes on a fresh machine; the demo checks them again when it is run by itself.
range="2 to 8"
pages=
folders=()
arguments=("$@")
while [ $# -gt 0 ]; do
  case $1 in
    --pages)
      [ $# -ge 2 ] || refuse "--pages needs a number of pages, $range"
      [ -z "$pages" ] || refuse "--pages is given twice ($pages, then $2)"
      case $2 in '' | *[!0-9]*) refuse "--pages takes a number of pages, $range, not \"$2\"" ;; esac
      number=${2#"${2%%[!0]*}"}
      if [ ${#number} -gt 1 ] || [ "${number:-0}" -lt 2 ] || [ "$number" -gt 8 ]; then
        refuse "--pages $2 is out of range: the camera session shows $range pages"
      fi
      pages=$number
      shift 2
      ;;
    -*) refuse "unknown option $1" ;;
    *)
      folders+=("$1")
      shift
      ;;
  esac
done
[ ${#folders[@]} -le 2 ] || refuse "more than two folders: the demo takes an output folder and a photo folder"
if [ ${#folders[@]} -eq 2 ]; then
  photos=${folders[1]}
  [ -e "$photos" ] || refuse "the photo folder $photos does not exist"
  [ -d "$photos" ] || refuse "the photo folder $photos is not a folder"
fi
# Set-up and build run in the repository; the demo runs where it was asked for, so that its
# folders are taken from there. It names itself as this script in its messages.
repository=$(cd "$(dirname "$0")/.." && pwd)
(cd "$repository" && bash scripts/setup.sh && bash scripts/build.sh release dobrelant_demo)
exec -a scripts/demo.sh "$repository/build/release/examples/demo_host/dobrelant_demo" "${arguments[@]}"
