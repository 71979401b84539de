#!/usr/bin/env bash
# Times one 12-megapixel photo -> A4 page at 200 dpi (fit within 1653 x 2338, JPEG quality 40)
# through CompressToJPEG and through vips, in the same run, and measures each one's peak memory.
# Usage: bench/compress/compare.sh <build folder with -DDOBRELANT_BUILD_BENCH=ON> [runs]
set -euo pipefail
build=${1:?build folder}
runs=${2:-9}
tool="$build/bench/compress/compress_page"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v vips >/dev/null || { echo "vips is not installed (libvips-tools)" >&2; exit 1; }
"$tool" make-photo "$work/photo.jpg"

# Median wall time in milliseconds of a command run $runs times (after one warm-up run). Exit
# statuses are not checked here: the page line printed below shows that our run wrote its page.
median_ms() {
  "$@" >/dev/null 2>&1 || true
  local times=()
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}

peak_kb() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }'
}

ours=("$tool" "$work/photo.jpg" "$work/ours.JPEG")
# Full-size decode, like ours (vips resize), and vips' own fastest road (thumbnail, which
# shrinks while it decodes).
scale=$(awk 'BEGIN { printf "%.6f", 1653 / 4032 }')
vips_resize=(vips resize "$work/photo.jpg" "$work/vips_resize.jpg[Q=40]" "$scale")
vips_thumbnail=(vips thumbnail "$work/photo.jpg" "$work/vips_thumb.jpg[Q=40]" 1653 --height 2338)

# Process start-up alone, so the figures can also be read without it (vips loads its modules).
ours_start_ms=$(median_ms "$tool")
vips_start_ms=$(median_ms vips --version)
ours_ms=$(median_ms "${ours[@]}")
resize_ms=$(median_ms "${vips_resize[@]}")
thumb_ms=$(median_ms "${vips_thumbnail[@]}")
ours_kb=$(peak_kb "${ours[@]}")
resize_kb=$(peak_kb "${vips_resize[@]}")
thumb_kb=$(peak_kb "${vips_thumbnail[@]}")
decoded_kb=$(( 4032 * 3024 * 4 / 1024 ))

echo "photo 4032 x 3024 -> page $(identify -format '%w x %h, %x dpi, quality %Q' "$work/ours.JPEG" 2>/dev/null || echo '?')"
printf '%-28s %8s %12s\n' "road" "ms" "peak MiB"
printf '%-28s %8d %12.1f\n' "CompressToJPEG (with decode)" "$ours_ms" "$(echo "$ours_kb / 1024" | bc -l)"
printf '%-28s %8d %12.1f\n' "vips resize + jpegsave" "$resize_ms" "$(echo "$resize_kb / 1024" | bc -l)"
printf '%-28s %8d %12.1f\n' "vips thumbnail" "$thumb_ms" "$(echo "$thumb_kb / 1024" | bc -l)"
printf '%-28s %8d\n' "start-up: ours" "$ours_start_ms"
printf '%-28s %8d\n' "start-up: vips" "$vips_start_ms"
printf 'time ratio to vips resize: %.2f, to vips thumbnail: %.2f\n' \
  "$(echo "$ours_ms / $resize_ms" | bc -l)" "$(echo "$ours_ms / $thumb_ms" | bc -l)"
printf 'without start-up: to vips resize: %.2f, to vips thumbnail: %.2f\n' \
  "$(echo "($ours_ms - $ours_start_ms) / ($resize_ms - $vips_start_ms)" | bc -l)" \
  "$(echo "($ours_ms - $ours_start_ms) / ($thumb_ms - $vips_start_ms)" | bc -l)"
printf 'peak memory / decoded photo (%d MiB): %.2f\n' $((decoded_kb / 1024)) "$(echo "$ours_kb / $decoded_kb" | bc -l)"
