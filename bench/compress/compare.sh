#!/usr/bin/env bash
# Times the photo-to-page job (a host's photo file -> A4 page at 200 dpi, fitted within
# 1653 x 2338, JPEG quality 40) at 3, 12 and 48 megapixels through the library's page road,
# the same from the whole decoded photo (as before pages were decoded shrunk), through the
# libjpeg-turbo floor (jpeg_floor) and through `vips thumbnail`, and measures each
# one's peak memory. Every run's exit status is checked and every page is checked with
# ImageMagick's identify (size and quality); a side that fails gets no figure and no ratio.
# Usage: bench/compress/compare.sh <build folder with -DDOBRELANT_BUILD_BENCH=ON> [runs]
set -euo pipefail
build=${1:?build folder}
runs=${2:-9}
tools="$build/bench/compress"
MEASURE_WORK=$(mktemp -d)
trap 'rm -rf "$MEASURE_WORK"' EXIT
source "$(dirname "$0")/../common/measure.sh"
command -v vips >/dev/null || { echo "vips is not installed (libvips-tools)" >&2; exit 1; }
command -v identify >/dev/null || { echo "identify is not installed (imagemagick)" >&2; exit 1; }
work=$MEASURE_WORK
page_w=1653
page_h=2338

# The page that fitting a w x h photo within the page gives (sides rounded up, as all three do).
expected_page() {
  awk -v w="$1" -v h="$2" -v pw=$page_w -v ph=$page_h 'BEGIN {
    f = pw / w; if (ph / h < f) f = ph / h
    a = w * f - 1e-6; b = h * f - 1e-6
    printf "%d x %d", (a == int(a) ? a : int(a) + 1), (b == int(b) ? b : int(b) + 1) }'
}

# "ok" when the page is a JPEG of the expected size at quality 40.
check_page() {
  local got
  got=$(identify -format '%m %w x %h %Q' "$1" 2>/dev/null) || { echo "unreadable"; return; }
  [[ "$got" == "JPEG $2 40" ]] && echo ok || echo "wrong page: $got (want JPEG $2 40)"
}

echo "$(load_line); medians of $runs runs after one warm-up (wall and CPU time)"
printf '%-8s %-8s %8s %8s %10s  %s\n' photo road "wall ms" "CPU ms" "peak MiB" page
for size in "2048 1536" "4032 3024" "8064 6048"; do
  read -r w h <<<"$size"
  photo="$work/photo_${w}x${h}.jpg"
  "$tools/compress_page" make-photo "$photo" "$w" "$h" >/dev/null
  want=$(expected_page "$w" "$h")
  declare -A ms=() cpu=() kb=()
  for road in ours whole floor vips; do
    case $road in
      ours) cmd=("$tools/compress_page" "$photo" "$work/$road.jpg") ;;
      whole) cmd=("$tools/compress_page" whole "$photo" "$work/$road.jpg") ;;
      floor) cmd=("$tools/jpeg_floor" "$photo" "$work/$road.jpg" $page_w $page_h) ;;
      vips) cmd=(vips thumbnail "$photo" "$work/$road.jpg[Q=40]" $page_w --height $page_h) ;;
    esac
    rm -f "$work/$road.jpg"
    ms[$road]=refused
    cpu[$road]=refused
    kb[$road]=refused
    t=$(median_ms "$runs" "${cmd[@]}") || t=""
    verdict=$(check_page "$work/$road.jpg" "$want")
    if [[ -n "$t" && "$verdict" == ok ]]; then
      read -r "ms[$road]" "cpu[$road]" <<<"$t"
      kb[$road]=$(peak_kb "${cmd[@]}") || kb[$road]=refused
    fi
    mib=$( [[ "${kb[$road]}" == refused ]] && echo refused || awk -v k="${kb[$road]}" 'BEGIN { printf "%.1f", k / 1024 }')
    printf '%-8s %-8s %8s %8s %10s  %s\n' "$((w * h / 1000000)) MP" "$road" "${ms[$road]}" "${cpu[$road]}" "$mib" \
      "$verdict"
  done
  echo "  wall: ours / floor $(ratio "${ms[ours]}" "${ms[floor]}") (target <= 1.25)," \
    "ours / vips thumbnail $(ratio "${ms[ours]}" "${ms[vips]}") (target < 1), ours / whole $(ratio "${ms[ours]}" "${ms[whole]}")"
  echo "  CPU:  ours / floor $(ratio "${cpu[ours]}" "${cpu[floor]}")," \
    "ours / vips thumbnail $(ratio "${cpu[ours]}" "${cpu[vips]}"), ours / whole $(ratio "${cpu[ours]}" "${cpu[whole]}")"
  echo "  peak memory: ours / floor $(ratio "${kb[ours]}" "${kb[floor]}") (target <= 3)"
  unset ms cpu kb
done
