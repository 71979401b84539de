# Shared by the comparison scripts (source it). A figure is only printed for a run whose exit
# status and output were checked; a comparison with any unchecked side prints no ratio.

MEASURE_TIMER="$(dirname "${BASH_SOURCE[0]}")/run_timed.py"

# "wall cpu": the medians of a command's wall time and CPU time (user + system) in milliseconds,
# from `runs` timed runs after one warm-up. Every run must exit with status 0; otherwise the
# command goes to stderr and the function fails, so that no ratio is formed from it.
median_ms() {
  local runs=$1
  shift
  local walls=() cpus=() timing wall cpu status
  for i in $(seq 0 "$runs"); do
    timing=$(python3 "$MEASURE_TIMER" "$@") && status=0 || status=$?
    if (( status != 0 )); then
      echo "FAILED (exit status $status): $*" >&2
      return 1
    fi
    read -r wall cpu <<<"$timing"
    (( i == 0 )) && continue
    walls+=("$wall")
    cpus+=("$cpu")
  done
  echo "$(median "${walls[@]}") $(median "${cpus[@]}")"
}

median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

# Peak resident memory in KiB of one run, which must exit with status 0.
peak_kb() {
  local report=$MEASURE_WORK/time.txt
  if ! /usr/bin/time -v -o "$report" "$@" >/dev/null 2>&1; then
    echo "FAILED (exit status): $*" >&2
    return 1
  fi
  awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$report"
}

# a / b to two places, or "refused" when either side is missing (a failed or unchecked run).
ratio() {
  if [[ -z "${1:-}" || -z "${2:-}" || "$1" == refused || "$2" == refused || "$2" == 0 ]]; then
    echo refused
  else
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'
  fi
}

# The machine's load while measuring, for the record.
load_line() { echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"; }
