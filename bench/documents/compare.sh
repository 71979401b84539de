#!/usr/bin/env bash
# Times the document builders against other programs on the same A4 pages at 200 dpi:
#   PDF:  ours vs img2pdf vs a plain copy of the page bytes into one file (`cat`, the I/O floor; and
#         the same copy made durable with fsync, as ours makes its file),
#         at 10, 100 and 1000 pages, with the cost per added page (the slope from 10 to 1000
#         pages), which start-up costs such as img2pdf's Python do not blur
#   TIFF: ours vs ImageMagick (convert ... -compress JPEG) vs decoding and re-encoding every page
#         with libjpeg-turbo alone (the codec floor)
# Every run's exit status is checked, and every output: PDFs with qpdf --check and pdfinfo's page
# count, TIFFs with tiffinfo's directory count, the copy by its size. A side that fails gets no
# figure and no ratio. ImageMagick holds every page in its pixel cache, and Debian's resource
# policy (256 MiB memory, 1 GiB disk) lets it finish about 40 A4 pages, so the TIFF comparison runs
# on TIFF_PAGES (default 40) pages; a count it cannot finish is reported as refused.
#   cmake -S . -B build/bench -DDOBRELANT_BUILD_BENCH=ON && cmake --build build/bench --target document_driver
#   bench/documents/compare.sh build/bench/bench/documents/document_driver
set -euo pipefail
driver=${1:?usage: compare.sh <path to document_driver>}
runs=${RUNS:-5}
tiff_pages=${TIFF_PAGES:-40}
MEASURE_WORK=$(mktemp -d)
trap 'rm -rf "$MEASURE_WORK"' EXIT
source "$(dirname "$0")/../common/measure.sh"
work=$MEASURE_WORK
# 100 different pages, repeated as copies up to 1000 (every tool gets the same files).
"$driver" pages "$work/made" 100
mkdir "$work/pages"
for i in $(seq 1000); do
  cp "$work/made/page$(printf %03d $(( (i - 1) % 100 + 1 ))).jpg" "$work/pages/page$(printf %04d "$i").jpg"
done
mapfile -t all < <(ls "$work"/pages/*.jpg)

pdf_ok() {  # <file> <pages>
  qpdf --check "$1" >/dev/null 2>&1 && [[ "$(pdfinfo "$1" 2>/dev/null | awk '/^Pages:/ { print $2 }')" == "$2" ]]
}
tiff_ok() {  # <file> <pages>
  [[ "$(tiffinfo "$1" 2>/dev/null | grep -c '^TIFF Directory')" == "$2" ]]
}
recode_ok() {  # <file> <pages>: one whole JPEG per page, back to back (end markers counted)
  python3 -c 'import sys; d = open(sys.argv[1], "rb").read()
sys.exit(0 if d.startswith(b"\xff\xd8") and d.count(b"\xff\xd9") == int(sys.argv[2]) else 1)' "$1" "$2"
}
copy_ok() {  # <file> <pages>
  [[ "$(stat -c %s "$1")" == "$(cat "${all[@]:0:$2}" | wc -c)" ]]
}

# "wall cpu" median milliseconds of a command whose output passes its check, else "refused".
measured() {  # <check> <output> <pages> <command...>
  local check=$1 output=$2 count=$3 t
  shift 3
  rm -f "$output"
  if t=$(median_ms "$runs" "$@") && "$check" "$output" "$count"; then
    echo "$t"
  else
    echo "FAILED (output check): $check $output for $count pages" >&2
    echo refused
  fi
}

echo "$(load_line); medians of $runs runs after one warm-up; pages of $(du -h "${all[0]}" | cut -f1) each"
declare -A pdf
for n in 10 100 1000; do
  files=("${all[@]:0:$n}")
  pdf[ours,$n]=$(measured pdf_ok "$work/ours.pdf" "$n" "$driver" pdf "$work/ours.pdf" "${files[@]}")
  pdf[img2pdf,$n]=$(measured pdf_ok "$work/img2pdf.pdf" "$n" img2pdf -o "$work/img2pdf.pdf" "${files[@]}")
  pdf[cat,$n]=$(measured copy_ok "$work/copy.bin" "$n" sh -c 'cat "$@" > "'"$work"'/copy.bin"' sh "${files[@]}")
  # Ours makes its file durable (fsync before it is renamed into place) and pays for the write-back
  # itself; cat leaves that to the kernel's flusher threads. This floor does the same as ours.
  pdf[cat+fsync,$n]=$(measured copy_ok "$work/copy.bin" "$n" \
    sh -c 'cat "$@" > "'"$work"'/copy.bin" && sync "'"$work"'/copy.bin"' sh "${files[@]}")
done
# Field 1 (wall) or 2 (CPU) of a "wall cpu" pair, or refused.
field() { [[ "$1" == refused ]] && echo refused || cut -d' ' -f"$2" <<<"$1"; }
per_page() {  # <tool> <field>: milliseconds per added page from 10 to 1000 pages, or refused
  local a b
  a=$(field "${pdf[$1,10]}" "$2")
  b=$(field "${pdf[$1,1000]}" "$2")
  if [[ "$a" == refused || "$b" == refused ]]; then echo refused; return; fi
  awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", (b - a) / 990 }'
}
printf '%-10s %12s %12s %12s %16s\n' "PDF (ms)" "10 pages" "100 pages" "1000 pages" "per page"
for tool in ours img2pdf cat cat+fsync; do
  printf '%-10s %12s %12s %12s %16s\n' "$tool" "${pdf[$tool,10]/ //}" "${pdf[$tool,100]/ //}" \
    "${pdf[$tool,1000]/ //}" "$(per_page "$tool" 1)/$(per_page "$tool" 2)"
done
echo "(each figure wall/CPU)"
echo "PDF per page, wall: ours / cat $(ratio "$(per_page ours 1)" "$(per_page cat 1)") (target <= 2)," \
  "img2pdf / ours $(ratio "$(per_page img2pdf 1)" "$(per_page ours 1)");" \
  "CPU: ours / cat $(ratio "$(per_page ours 2)" "$(per_page cat 2)")," \
  "img2pdf / ours $(ratio "$(per_page img2pdf 2)" "$(per_page ours 2)")"
echo "PDF per page against the durable copy (cat+fsync), wall: ours / cat+fsync" \
  "$(ratio "$(per_page ours 1)" "$(per_page cat+fsync 1)"); CPU: $(ratio "$(per_page ours 2)" "$(per_page cat+fsync 2)")"

files=("${all[@]:0:$tiff_pages}")
tiff_ours=$(measured tiff_ok "$work/ours.tif" "$tiff_pages" "$driver" tiff "$work/ours.tif" "${files[@]}")
tiff_floor=$(measured recode_ok "$work/recode.bin" "$tiff_pages" "$driver" recode "$work/recode.bin" "${files[@]}")
tiff_magick=$(measured tiff_ok "$work/magick.tif" "$tiff_pages" \
  convert "${files[@]}" -compress JPEG -quality 40 "$work/magick.tif")
printf '%-28s %16s\n' "TIFF (ms, wall/CPU)" "" "ours" "${tiff_ours/ //}" "ImageMagick" "${tiff_magick/ //}" \
  "libjpeg recode (floor)" "${tiff_floor/ //}"
echo "TIFF ($tiff_pages pages), wall: ImageMagick / ours" \
  "$(ratio "$(field "$tiff_magick" 1)" "$(field "$tiff_ours" 1)") (target > 1)," \
  "ours / floor $(ratio "$(field "$tiff_ours" 1)" "$(field "$tiff_floor" 1)") (target <= 1.3);" \
  "CPU: ImageMagick / ours $(ratio "$(field "$tiff_magick" 2)" "$(field "$tiff_ours" 2)")," \
  "ours / floor $(ratio "$(field "$tiff_ours" 2)" "$(field "$tiff_floor" 2)")"
