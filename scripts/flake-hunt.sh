#!/usr/bin/env bash
# Runs a test program, or a whole test stage, several times in each of three conditions and counts
# how often each test failed:
#   busy      a busy loop beside each job (one per core this script may use)
#   one-core  everything pinned to one core beside several busy loops there
#   all       every core, nothing beside it
# Usage:
#   scripts/flake-hunt.sh [options] -- PROGRAM [ARGS...]    a test program (e.g. build/ci/tests/...)
#   scripts/flake-hunt.sh [options] --stage ci|asan|tsan [-- CTEST ARGS...]
# Options:
#   -n N                 runs in each condition (default 5)
#   --conditions LIST    comma-separated, from busy,one-core,all (default: all three)
#   --loops N            busy loops beside the one core (default 6)
#   --core K             the core of the one-core condition (default: the last one allowed)
# Logs stay in build/flake-hunt/<time>/; the exit status is 1 when any run failed.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5 conditions=busy,one-core,all loops=6 stage= core=
usage() { sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; }
while [ $# -gt 0 ]; do
  case $1 in
    -n) runs=$2; shift 2 ;;
    --conditions) conditions=$2; shift 2 ;;
    --loops) loops=$2; shift 2 ;;
    --core) core=$2; shift 2 ;;
    --stage) stage=$2; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    --) shift; break ;;
    *) echo "flake-hunt: unknown argument $1" >&2; usage >&2; exit 2 ;;
  esac
done
if [ -z "$stage" ] && [ $# -eq 0 ]; then usage >&2; exit 2; fi
allowed=$(nproc)
[ -n "$core" ] || core=$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' | tail -n 1 | sed 's/.*-//')

logs=build/flake-hunt/$(date +%Y%m%d-%H%M%S)
mkdir -p "$logs"
busy_pids=()
start_busy() { # start_busy COUNT [CORE]
  local i
  for ((i = 0; i < $1; i++)); do
    if [ -n "${2:-}" ]; then taskset -c "$2" bash -c 'while :; do :; done' & else bash -c 'while :; do :; done' & fi
    busy_pids+=($!)
  done
}
stop_busy() {
  [ ${#busy_pids[@]} -eq 0 ] || kill "${busy_pids[@]}" 2>/dev/null || true
  wait "${busy_pids[@]}" 2>/dev/null || true
  busy_pids=()
}
trap stop_busy EXIT

# One run of the program or stage; its output goes to the log given.
run_once() { # run_once CONDITION LOG
  local condition=$1 log=$2 pin=()
  shift 2
  local -a env_for_run=()
  if [ "$condition" = one-core ]; then
    pin=(taskset -c "$core")
    # One core shared with the busy loops: each test takes several times longer, so its hang bound
    # (CTest's for each program, and the one the tests' own waits take) grows with it.
    env_for_run=(TEST_JOBS=1 TEST_TIMEOUT_SCALE=$((loops + 1)))
  fi
  if [ -n "$stage" ]; then
    env "${env_for_run[@]}" "${pin[@]}" bash scripts/run-tests.sh "$stage" "$@" >"$log" 2>&1
  else
    env "${env_for_run[@]}" "${pin[@]}" "$@" >"$log" 2>&1
  fi
}

# The names of what failed in one log: GoogleTest cases, and CTest programs that ended without
# naming a case (a crash, a hang stopped by its bound).
failures_in() {
  # GoogleTest's closing count ("[  FAILED  ] 2 tests, listed below:") names no test.
  { grep -E '^\[  FAILED  \] [A-Za-z0-9_/.]+' "$1" | grep -vE '^\[  FAILED  \] [0-9]+ tests?, listed below' |
      grep -oE '^\[  FAILED  \] [A-Za-z0-9_/.]+' | sed 's/^\[  FAILED  \] //' || true
    sed -n '/The following tests FAILED:/,$p' "$1" | grep -oE '^[[:space:]]*[0-9]+ - .*\)' |
      sed -E 's/^[[:space:]]*[0-9]+ - //' || true
  } | sort -u
}

total_failed=0
summary=()
IFS=, read -ra wanted <<<"$conditions"
for condition in "${wanted[@]}"; do
  case $condition in
    busy) start_busy "$allowed" ;;
    one-core) start_busy "$loops" "$core" ;;
    all) ;;
    *) echo "flake-hunt: unknown condition $condition" >&2; exit 2 ;;
  esac
  failed=0
  : >"$logs/$condition.failures"
  for ((run = 1; run <= runs; run++)); do
    log=$logs/$condition-$run.log
    if run_once "$condition" "$log" "$@"; then
      echo "flake-hunt: $condition run $run passed"
    else
      failed=$((failed + 1))
      echo "flake-hunt: $condition run $run FAILED (log: $log)"
      failures_in "$log" >>"$logs/$condition.failures"
    fi
  done
  stop_busy
  total_failed=$((total_failed + failed))
  summary+=("$condition: $((runs - failed)) of $runs runs passed")
  while read -r count name; do
    [ -n "$name" ] && summary+=("  $count x $name")
  done < <(sort "$logs/$condition.failures" | uniq -c | sort -rn)
done

if [ -n "$stage" ]; then echo "flake-hunt: stage $stage"; else echo "flake-hunt: $*"; fi
printf '%s\n' "${summary[@]}"
echo "flake-hunt: logs in $logs"
[ "$total_failed" -eq 0 ]
