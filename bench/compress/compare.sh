#!/usr/bin/env bash
# Times the photo-to-page job (a host's photo file -> A4 page at 200 dpi, fitted within
# 1653 x 2338, JPEG quality 40) at 3, 12 and 48 megapixels, for a landscape photo and, where the
# page shrinks it, an upright portrait one and a landscape one that carries an EXIF turn (6, as
# phones store portrait shots). The roads: the library's page road; the same from the whole
# decoded photo (as before pages were decoded shrunk); the libjpeg-turbo floor (jpeg_floor, which
# streams the photo from its file and turns the page upright as ours does); the floor making its
# page durable with an fsync in its own process (ours makes its file durable, the floor and vips
# leave that to the kernel); and `vips thumbnail`, with its start-up (the same on a tiny photo)
# reported beside the ratio to it. The roads run in turn (A B A B ...) so that all of them see
# the same machine, and each one's peak memory is measured; ours is held to the others round by
# round: the median ratio and its range over the rounds. The load is printed before and after.
# Every run's exit status is checked and every page with ImageMagick: its size and quality, and
# that it shows the same picture the same way up as another program's page; a side that fails
# gets no figure and no ratio.
# Usage: [SIZES="4032x3024 ..."] bench/compress/compare.sh <build folder with -DDOBRELANT_BUILD_BENCH=ON> [runs]
# (SIZES: the landscape photo sizes, by default 3, 12 and 48 megapixels)
set -euo pipefail
build=${1:?build folder}
runs=${2:-9}
tools="$build/bench/compress"
MEASURE_WORK=$(mktemp -d)
trap 'rm -rf "$MEASURE_WORK"' EXIT
source "$(dirname "$0")/../common/measure.sh"
for tool in vips identify compare exiftool; do
  command -v $tool >/dev/null || { echo "$tool is not installed (libvips-tools, imagemagick, libimage-exiftool-perl)" >&2; exit 1; }
done
work=$MEASURE_WORK
page_w=1653
page_h=2338
roads=(ours whole floor floor+fsync vips vips-startup)

# The page that fitting an upright w x h photo within the page gives (sides rounded up, as all do).
expected_page() {
  awk -v w="$1" -v h="$2" -v pw=$page_w -v ph=$page_h 'BEGIN {
    f = pw / w; if (ph / h < f) f = ph / h
    a = w * f - 1e-6; b = h * f - 1e-6
    printf "%d x %d", (a == int(a) ? a : int(a) + 1), (b == int(b) ? b : int(b) + 1) }'
}

# "ok" when the page is a JPEG of the expected size at quality 40 that shows the same picture as
# the reference page (another program's) the same way up: a page turned or mirrored the wrong
# way differs from it by a quarter of the range on average, two pages of one picture by under 2 %.
check_page() {  # <page> <expected size> <reference page>
  local got difference
  got=$(identify -format '%m %w x %h %Q' "$1" 2>/dev/null) || { echo "unreadable"; return; }
  [[ "$got" == "JPEG $2 40" ]] || { echo "wrong page: $got (want JPEG $2 40)"; return; }
  difference=$(compare -metric MAE "$1" "$3" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p') || true
  awk -v d="${difference:-1}" 'BEGIN { exit !(d < 0.02) }' && echo ok ||
    echo "a different picture from $(basename "$3") (mean difference ${difference:-unknown})"
}

side_command() {
  case $1 in
    ours) CMD=("$tools/compress_page" "$photo" "$work/ours.jpg") ;;
    whole) CMD=("$tools/compress_page" whole "$photo" "$work/whole.jpg") ;;
    floor) CMD=("$tools/jpeg_floor" "$photo" "$work/floor.jpg" $page_w $page_h) ;;
    floor+fsync) CMD=("$tools/jpeg_floor" --fsync "$photo" "$work/floor+fsync.jpg" $page_w $page_h) ;;
    vips) CMD=(vips thumbnail "$photo" "$work/vips.jpg[Q=40]" $page_w --height $page_h) ;;
    vips-startup) CMD=(vips thumbnail "$work/tiny.jpg" "$work/vips-startup.jpg[Q=40]" $page_w --height $page_h --size down) ;;
  esac
}
# Round-by-round ratio of two roads' times (field 1 wall, 2 CPU); none for a road whose runs or
# page were refused.
paired() {
  [[ "${cpu[$1]}" == refused || "${cpu[$2]}" == refused ]] && echo refused || paired_ratio "$1" "$2" "$3"
}
page_of() { [[ $1 == vips-startup ]] && echo "$work/tiny.jpg" || echo "$work/$1.jpg"; }

"$tools/compress_page" make-photo "$work/tiny.jpg" 32 24 >/dev/null
echo "$(load_line); medians of $runs paired runs after one warm-up (wall and CPU time)"
printf '%-18s %-12s %8s %8s %10s  %s\n' photo road "wall ms" "CPU ms" "peak MiB" page
for size in ${SIZES:-2048x1536 4032x3024 8064x6048}; do
  IFS=x read -r w h <<<"$size"
  for shape in landscape portrait turned; do
    # The floor only shrinks: a photo that the page would enlarge has no floor to hold ours to.
    (( h < page_w )) && [[ $shape != landscape ]] && continue
    photo="$work/photo.jpg"
    case $shape in
      landscape) "$tools/compress_page" make-photo "$photo" "$w" "$h" >/dev/null; want=$(expected_page "$w" "$h") ;;
      portrait) "$tools/compress_page" make-photo "$photo" "$h" "$w" >/dev/null; want=$(expected_page "$h" "$w") ;;
      turned)
        "$tools/compress_page" make-photo "$photo" "$w" "$h" >/dev/null
        exiftool -q -overwrite_original -n -Orientation=6 "$photo"
        want=$(expected_page "$h" "$w") ;;
    esac
    for road in "${roads[@]}"; do rm -f "$work/$road.jpg"; done
    declare -A ms=() cpu=() kb=() verdict=()
    while read -r road wall time; do
      ms[$road]=$wall
      cpu[$road]=${time:-refused}
    done < <(paired_medians "$runs" "${roads[@]}")
    for road in "${roads[@]}"; do
      # Each page is held to a page another program made: ours, whole and vips to the floor's, the
      # floor's to vips's. The start-up run makes no page worth checking.
      reference=$work/floor.jpg
      [[ $road == floor* ]] && reference=$work/vips.jpg
      verdict[$road]=ok
      [[ $road == vips-startup ]] || verdict[$road]=$(check_page "$(page_of "$road")" "$want" "$reference")
      if [[ "${verdict[$road]}" != ok || "${ms[$road]}" == refused ]]; then
        ms[$road]=refused
        cpu[$road]=refused
        kb[$road]=refused
      else
        side_command "$road"
        kb[$road]=$(peak_kb "${CMD[@]}") || kb[$road]=refused
      fi
      mib=$([[ "${kb[$road]}" == refused ]] && echo refused || awk -v k="${kb[$road]}" 'BEGIN { printf "%.1f", k / 1024 }')
      printf '%-18s %-12s %8s %8s %10s  %s\n' "$((w * h / 1000000)) MP $shape" "$road" "${ms[$road]}" "${cpu[$road]}" \
        "$mib" "${verdict[$road]}"
    done
    echo "  CPU:  ours / floor $(paired ours floor 2) (target <= 1.2)," \
      "ours / floor+fsync $(paired ours floor+fsync 2), ours / whole $(paired ours whole 2)," \
      "ours / vips thumbnail $(paired ours vips 2) (its start-up alone ${cpu[vips-startup]} ms)"
    echo "  wall: ours / floor $(paired ours floor 1)," \
      "ours / floor+fsync $(paired ours floor+fsync 1), ours / whole $(paired ours whole 1)," \
      "ours / vips thumbnail $(paired ours vips 1) (its start-up alone ${ms[vips-startup]} ms)"
    echo "  peak memory: ours / floor $(ratio "${kb[ours]}" "${kb[floor]}") (target <= 3)"
    unset ms cpu kb verdict
  done
done
echo "$(load_line) at the end"
