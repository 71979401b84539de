# Shared by the comparison scripts (source it). A figure is only printed for a run whose exit
# status and output were checked; a comparison with any unchecked side prints no ratio.

MEASURE_TIMER="$(dirname "${BASH_SOURCE[0]}")/run_timed.py"

# Times several sides in turn, one run of each per round (A B A B ...), so that every side sees the
# same machine; the first round is a warm-up. The caller defines `side_command <side>`, which sets
# the array CMD to that side's command. Prints one line per side: "side wall cpu", the medians of
# its wall and CPU time (user + system) in milliseconds, or "side refused" when one of its runs
# exited with a status other than 0 (the command goes to stderr and the side runs no more), so
# that no ratio is formed from it. Each side's timed runs, in round order, are also kept for
# paired_ratio.
paired_medians() {
  local runs=$1 side timing wall cpu i
  shift
  local -A walls=() cpus=() failed=()
  for side in "$@"; do : >"$(runs_file "$side")"; done
  for i in $(seq 0 "$runs"); do
    for side in "$@"; do
      [[ -n "${failed[$side]:-}" ]] && continue
      side_command "$side"
      if ! timing=$(python3 "$MEASURE_TIMER" "${CMD[@]}"); then
        echo "FAILED (exit status): ${CMD[*]}" >&2
        failed[$side]=1
        : >"$(runs_file "$side")"
        continue
      fi
      (( i == 0 )) && continue
      read -r wall cpu <<<"$timing"
      echo "$wall $cpu" >>"$(runs_file "$side")"
      walls[$side]+=" $wall"
      cpus[$side]+=" $cpu"
    done
  done
  for side in "$@"; do
    if [[ -n "${failed[$side]:-}" ]]; then
      echo "$side refused"
    else
      # shellcheck disable=SC2086 # the lists are words on purpose
      echo "$side $(median ${walls[$side]}) $(median ${cpus[$side]})"
    fi
  done
}

runs_file() { echo "$MEASURE_WORK/runs.$1"; }

# The ratio a / b of two sides' times (field 1 wall, 2 CPU) taken round by round from the last
# paired_medians, so that each ratio compares runs that saw the same machine: "median (min-max)",
# or "refused" when either side has no runs.
paired_ratio() {  # <side a> <side b> <field>
  local a b
  a=$(runs_file "$1")
  b=$(runs_file "$2")
  if [[ ! -s "$a" || ! -s "$b" ]] || (( $(wc -l <"$a") != $(wc -l <"$b") )); then
    echo refused
    return
  fi
  paste -d' ' "$a" "$b" | awk -v f="$3" '{ print $f / $(f + 2) }' | sort -g |
    awk '{ r[NR] = $1 } END { printf "%.2f (%.2f-%.2f)", r[int((NR + 1) / 2)], r[1], r[NR] }'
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
load_line() { echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc --all) cores"; }
