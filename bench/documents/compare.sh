#!/usr/bin/env bash
# Times the document builders against other programs on the same 100 A4 pages at 200 dpi:
#   PDF:  ours vs img2pdf vs a plain copy of the page bytes into one file (the I/O floor)
#   TIFF: ours vs ImageMagick (convert ... -compress JPEG) vs decoding and re-encoding every page
#         with libjpeg-turbo alone (the codec floor)
# Each is run RUNS times (default 3); the best time counts.
#   cmake -S . -B build/bench -DDOBRELANT_BUILD_BENCH=ON && cmake --build build/bench --target document_driver
#   bench/documents/compare.sh build/bench/bench/documents/document_driver
set -euo pipefail
driver=${1:?usage: compare.sh <path to document_driver>}
runs=${RUNS:-3}
pages=${PAGES:-100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$driver" pages "$work/pages" "$pages"
mapfile -t files < <(ls "$work"/pages/*.jpg)

best() {  # best wall time in seconds of a command, over $runs runs
  local best=""
  for _ in $(seq "$runs"); do
    local start end t
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  printf '%.3f' "$best"
}

pdf_ours=$(best "$driver" pdf "$work/ours.pdf" "${files[@]}")
pdf_copy=$(best sh -c 'cat "$@" > "'"$work"'/copy.bin"' sh "${files[@]}")
pdf_img2pdf=n/a
command -v img2pdf >/dev/null && pdf_img2pdf=$(best img2pdf -o "$work/img2pdf.pdf" "${files[@]}")
tiff_ours=$(best "$driver" tiff "$work/ours.tif" "${files[@]}")
tiff_floor=$(best "$driver" recode "$work/recode.bin" "${files[@]}")
tiff_magick=n/a
command -v convert >/dev/null && tiff_magick=$(best convert "${files[@]}" -compress JPEG -quality 40 "$work/magick.tif")

ratio() { [ "$2" = n/a ] && echo n/a || printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }
echo "pages: $pages A4 at 200 dpi, $(du -sh "$work/pages" | cut -f1) of JPEG; best of $runs runs"
printf '%-28s %8s s\n' "PDF  ours" "$pdf_ours" "PDF  img2pdf" "$pdf_img2pdf" "PDF  plain copy (floor)" "$pdf_copy"
echo "PDF: img2pdf / ours = $(ratio "$pdf_img2pdf" "$pdf_ours")x (target >= 10), ours / copy = $(ratio "$pdf_ours" "$pdf_copy")x (target <= 2)"
printf '%-28s %8s s\n' "TIFF ours" "$tiff_ours" "TIFF ImageMagick" "$tiff_magick" "TIFF libjpeg recode (floor)" "$tiff_floor"
echo "TIFF: ImageMagick / ours = $(ratio "$tiff_magick" "$tiff_ours")x (target > 1), ours / floor = $(ratio "$tiff_ours" "$tiff_floor")x (target <= 1.3)"
