#!/usr/bin/env bash
# Times the document builders against other programs on the same A4 pages at 200 dpi:
#   PDF:  ours vs img2pdf vs a plain copy of the page bytes into one file (`cat`, the I/O floor; and
#         the same copy made durable with fsync, as ours makes its file),
#         at 10, 100 and 1000 pages, with the cost per added page (the slope from 10 to 1000
#         pages), which start-up costs such as img2pdf's Python do not blur;
#         and on the document service's road, where every page has just been re-compressed in place
#         by our own encoder before the build: ours times its build alone (the driver reports it,
#         run_timed.py --step), the others get the very pages it builds from, at 10 and 100 pages
#         (the slope from 10 to 100: re-compressing takes far longer than building)
#   TIFF: ours vs ImageMagick (convert ... -compress JPEG) vs decoding and re-encoding every page
#         with libjpeg-turbo alone (the codec floor), and both of them followed by an fsync of
#         their file, as ours makes its file durable
# The sides of each comparison run in turn (A B A B ...), so that all of them see the same machine.
# Every run's exit status is checked, and every output: PDFs with qpdf --check and pdfinfo's page
# count and their images as JPEG data (a side that re-encoded its pages would do other work), TIFFs
# with tiffinfo's directory count, the copy by its size. A side that fails gets no figure and no
# ratio. Each figure per page comes with its range over the rounds, and the CPU ratios also as
# medians (min-max) of the rounds' own ratios. ImageMagick holds every page in its pixel cache, and Debian's resource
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

# Every page's image must be JPEG data, as the page file holds it: a side that decoded and
# re-encoded its pages would do other work than a copy, and its figure would not compare.
pdf_ok() {  # <file> <pages>
  qpdf --check "$1" >/dev/null 2>&1 && [[ "$(pdfinfo "$1" 2>/dev/null | awk '/^Pages:/ { print $2 }')" == "$2" ]] &&
    [[ "$(pdfimages -list "$1" 2>/dev/null | awk 'NR > 2 && $9 == "jpeg"' | wc -l)" == "$2" ]]
}
tiff_ok() {  # <file> <pages>
  [[ "$(tiffinfo "$1" 2>/dev/null | grep -c '^TIFF Directory')" == "$2" ]]
}
recode_ok() {  # <file> <pages>: one whole JPEG per page, back to back (end markers counted)
  python3 -c 'import sys; d = open(sys.argv[1], "rb").read()
sys.exit(0 if d.startswith(b"\xff\xd8") and d.count(b"\xff\xd9") == int(sys.argv[2]) else 1)' "$1" "$2"
}
copy_ok() {  # <file> <pages>: the pages being measured (`files`), end to end
  [[ "$(stat -c %s "$1")" == "$(cat "${files[@]:0:$2}" | wc -c)" ]]
}

# Times the sides in turn and fills result[side] with "wall cpu" median milliseconds, or "refused"
# when a run failed or the side's output fails its check (`side_check <side>` names the check
# and `side_output <side>` the file).
measure_sides() {  # <count> <side>...
  local count=$1 side wall cpu
  shift
  for side in "$@"; do rm -f "$(side_output "$side")"; done
  while read -r side wall cpu; do
    if [[ "$wall" != refused ]] && "$(side_check "$side")" "$(side_output "$side")" "$count"; then
      result[$side]="$wall $cpu"
    else
      echo "FAILED (output check): $side for $count pages" >&2
      result[$side]=refused
    fi
  done < <(paired_medians "$runs" "$@")
  for side in "$@"; do cp "$(runs_file "$side")" "$(kept_runs "$side" "$count")"; done
}

# Each side's timed runs at one count on the current `road`, round by round, for the ranges.
kept_runs() { echo "$MEASURE_WORK/kept.$road.$1.$2"; }  # <side> <count>
# Milliseconds per added page from <from> to <to> pages, one figure per round (field 1 wall, 2 CPU).
round_slopes() {  # <road> <side> <field> <from> <to>
  local road=$1
  paste -d' ' "$(kept_runs "$2" "$4")" "$(kept_runs "$2" "$5")" 2>/dev/null |
    awk -v f="$3" -v pages="$(($5 - $4))" 'NF == 4 { printf "%.4f\n", ($(f + 2) - $f) / pages }'
}
# The smallest and largest of the rounds' figures per added page, or refused.
slope_range() {  # <road> <side> <field> <from> <to>
  round_slopes "$@" | sort -g | awk '{ r[NR] = $1 } END { if (NR) printf "%.3f-%.3f", r[1], r[NR]; else print "refused" }'
}
# The ratio of two sides' figures per added page, round by round: "median (min-max)", or refused.
slope_ratio_range() {  # <road> <side a> <side b> <field> <from> <to>
  paste -d' ' <(round_slopes "$1" "$2" "$4" "$5" "$6") <(round_slopes "$1" "$3" "$4" "$5" "$6") |
    awk 'NF == 2 && $2 > 0 { print $1 / $2 }' | sort -g |
    awk '{ r[NR] = $1 } END { if (NR) printf "%.2f (%.2f-%.2f)", r[int((NR + 1) / 2)], r[1], r[NR]; else print "refused" }'
}

# Ours makes its file durable (fsync before it is renamed into place) and pays for the write-back
# itself; the others leave that to the kernel's flusher threads. Their "+fsync" sides do the same
# as ours.
durable() { CMD=(sh -c '"$@" && sync "$0"' "$1" "${CMD[@]}"); }

side_output() {
  case ${1%+fsync} in
    ours-pdf | ours-service | img2pdf) echo "$work/${1//+/_}.pdf" ;;
    ours-tiff | magick) echo "$work/${1//+/_}.tif" ;;
    *) echo "$work/${1//+/_}.bin" ;;
  esac
}
side_check() {
  case $1 in
    ours-pdf | ours-service | img2pdf) echo pdf_ok ;;
    cat | cat+fsync) echo copy_ok ;;
    ours-tiff | magick | magick+fsync) echo tiff_ok ;;
    recode | recode+fsync) echo recode_ok ;;
  esac
}
side_command() {
  local out
  out=$(side_output "$1")
  case ${1%+fsync} in
    ours-pdf) CMD=("$driver" pdf "$out" "${files[@]}") ;;
    # The originals: it re-compresses them into the pages that `files` holds, then builds.
    ours-service) CMD=(--step "$work/step.txt" "$driver" service-pdf "$out" "${originals[@]}") ;;
    img2pdf) CMD=(img2pdf -o "$out" "${files[@]}") ;;
    cat) CMD=(sh -c 'out=$0; cat "$@" > "$out"' "$out" "${files[@]}") ;;
    ours-tiff) CMD=("$driver" tiff "$out" "${files[@]}") ;;
    recode) CMD=("$driver" recode "$out" "${files[@]}") ;;
    magick) CMD=(convert "${files[@]}" -compress JPEG -quality 40 "$out") ;;
  esac
  [[ $1 == *+fsync ]] && durable "$out"
  return 0
}

echo "$(load_line); medians of $runs paired runs after one warm-up; pages of $(du -h "${all[0]}" | cut -f1) each"
declare -A pdf service result
road=pdf
for n in 10 100 1000; do
  files=("${all[@]:0:$n}")
  measure_sides "$n" ours-pdf img2pdf cat cat+fsync
  pdf[ours,$n]=${result[ours-pdf]}
  for tool in img2pdf cat cat+fsync; do pdf[$tool,$n]=${result[$tool]}; done
done
"$driver" service-pages "$work/service" "${all[@]:0:100}" >/dev/null
mapfile -t recompressed < <(ls "$work"/service/*.jpg)
road=service
for n in 10 100; do
  originals=("${all[@]:0:$n}")
  files=("${recompressed[@]:0:$n}")
  measure_sides "$n" ours-service img2pdf cat cat+fsync
  service[ours,$n]=${result[ours-service]}
  for tool in img2pdf cat cat+fsync; do service[$tool,$n]=${result[$tool]}; done
done
# Field 1 (wall) or 2 (CPU) of a "wall cpu" pair, or refused.
field() { [[ "$1" == refused ]] && echo refused || cut -d' ' -f"$2" <<<"$1"; }
per_page() {  # <table> <tool> <field> <from> <to>: milliseconds per added page from <from> to <to> pages
  local -n table=$1
  local a b
  a=$(field "${table[$2,$4]}" "$3")
  b=$(field "${table[$2,$5]}" "$3")
  if [[ "$a" == refused || "$b" == refused ]]; then echo refused; return; fi
  awk -v a="$a" -v b="$b" -v pages="$(($5 - $4))" 'BEGIN { printf "%.3f", (b - a) / pages }'
}
side_of() { [[ $1 == ours ]] && echo "ours-$2" || echo "$1"; }  # <tool> <road>
printf '%-10s %12s %12s %12s %16s %28s\n' "PDF (ms)" "10 pages" "100 pages" "1000 pages" "per page" "per page min-max"
for tool in ours img2pdf cat cat+fsync; do
  printf '%-10s %12s %12s %12s %16s %28s\n' "$tool" "${pdf[$tool,10]/ //}" "${pdf[$tool,100]/ //}" \
    "${pdf[$tool,1000]/ //}" "$(per_page pdf "$tool" 1 10 1000)/$(per_page pdf "$tool" 2 10 1000)" \
    "$(slope_range pdf "$(side_of "$tool" pdf)" 1 10 1000)/$(slope_range pdf "$(side_of "$tool" pdf)" 2 10 1000)"
done
echo "(each figure wall/CPU; per page: from the medians, and the range over the rounds)"
echo "PDF per page, CPU, round by round: ours / cat+fsync $(slope_ratio_range pdf ours-pdf cat+fsync 2 10 1000)," \
  "img2pdf / ours $(slope_ratio_range pdf img2pdf ours-pdf 2 10 1000)"
echo "PDF per page, wall: ours / cat $(ratio "$(per_page pdf ours 1 10 1000)" "$(per_page pdf cat 1 10 1000)") (target <= 2)," \
  "img2pdf / ours $(ratio "$(per_page pdf img2pdf 1 10 1000)" "$(per_page pdf ours 1 10 1000)");" \
  "CPU: ours / cat $(ratio "$(per_page pdf ours 2 10 1000)" "$(per_page pdf cat 2 10 1000)")," \
  "img2pdf / ours $(ratio "$(per_page pdf img2pdf 2 10 1000)" "$(per_page pdf ours 2 10 1000)")"
echo "PDF per page against the durable copy (cat+fsync), wall: ours / cat+fsync" \
  "$(ratio "$(per_page pdf ours 1 10 1000)" "$(per_page pdf cat+fsync 1 10 1000)");" \
  "CPU: $(ratio "$(per_page pdf ours 2 10 1000)" "$(per_page pdf cat+fsync 2 10 1000)")"
echo "PDF at 1000 pages, wall: img2pdf / ours" \
  "$(ratio "$(field "${pdf[img2pdf,1000]}" 1)" "$(field "${pdf[ours,1000]}" 1)") (target > 1)"
printf '%-22s %12s %12s %16s %28s\n' "PDF, service road (ms)" "10 pages" "100 pages" "per page" "per page min-max"
for tool in ours img2pdf cat cat+fsync; do
  printf '%-22s %12s %12s %16s %28s\n' "$tool" "${service[$tool,10]/ //}" "${service[$tool,100]/ //}" \
    "$(per_page service "$tool" 1 10 100)/$(per_page service "$tool" 2 10 100)" \
    "$(slope_range service "$(side_of "$tool" service)" 1 10 100)/$(slope_range service "$(side_of "$tool" service)" 2 10 100)"
done
echo "(each figure wall/CPU; ours: its build alone, after the re-compression)"
echo "PDF per page on the service road, CPU, round by round: ours / cat+fsync" \
  "$(slope_ratio_range service ours-service cat+fsync 2 10 100), ours / img2pdf" \
  "$(slope_ratio_range service ours-service img2pdf 2 10 100)"
echo "PDF per page on the service road, CPU: ours / img2pdf" \
  "$(ratio "$(per_page service ours 2 10 100)" "$(per_page service img2pdf 2 10 100)") (target < 1)," \
  "ours / cat+fsync $(ratio "$(per_page service ours 2 10 100)" "$(per_page service cat+fsync 2 10 100)") (target <= 1.2);" \
  "wall: ours / cat+fsync $(ratio "$(per_page service ours 1 10 100)" "$(per_page service cat+fsync 1 10 100)")"

road=tiff
files=("${all[@]:0:$tiff_pages}")
measure_sides "$tiff_pages" ours-tiff recode recode+fsync magick magick+fsync
printf '%-28s %16s\n' "TIFF (ms, wall/CPU)" "" "ours" "${result[ours-tiff]/ //}" \
  "ImageMagick" "${result[magick]/ //}" "ImageMagick + fsync" "${result[magick+fsync]/ //}" \
  "libjpeg recode (floor)" "${result[recode]/ //}" "libjpeg recode + fsync" "${result[recode+fsync]/ //}"
for against in "" +fsync; do
  magick=${result[magick$against]}
  floor=${result[recode$against]}
  echo "TIFF ($tiff_pages pages) against the peers${against:+ plus fsync}, wall: ImageMagick$against / ours" \
    "$(ratio "$(field "$magick" 1)" "$(field "${result[ours-tiff]}" 1)") (target > 1)," \
    "ours / floor$against $(ratio "$(field "${result[ours-tiff]}" 1)" "$(field "$floor" 1)") (target <= 1.3);" \
    "CPU: ImageMagick$against / ours $(ratio "$(field "$magick" 2)" "$(field "${result[ours-tiff]}" 2)")," \
    "ours / floor$against $(ratio "$(field "${result[ours-tiff]}" 2)" "$(field "$floor" 2)")"
done
