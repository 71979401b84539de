#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a short time (FUZZ_SECONDS, default 20)
# on its committed seed corpus, as many at once as there are cores. A finding fails the run and its
# whole report is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t targets < <(cd fuzz && find . -mindepth 2 -maxdepth 2 -name CMakeLists.txt -printf '%h\n' | sed 's|^\./||' | sort)
bash scripts/build.sh fuzz "${targets[@]/#/fuzz_}"

run_target() {
  local name=$1 seconds=${FUZZ_SECONDS:-20} work log status=0
  work=$(mktemp -d)
  log=$(mktemp)
  [ -d "fuzz/$name/corpus" ] && cp -r "fuzz/$name/corpus/." "$work/"
  "build/fuzz/fuzz/$name/fuzz_$name" -max_total_time="$seconds" -rss_limit_mb=2048 "$work" >"$log" 2>&1 || status=$?
  echo "fuzz: $name for ${seconds}s"
  if [ "$status" -eq 0 ]; then tail -n 3 "$log"; else cat "$log"; fi
  rm -rf "$work" "$log"
  return "$status"
}
export -f run_target
printf '%s\n' "${targets[@]}" | xargs -P "$(nproc)" -I{} bash -c 'run_target "$1"' _ {}
