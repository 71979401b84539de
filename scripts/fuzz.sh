#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a short time (FUZZ_SECONDS, default 20)
# on its committed seed corpus. A finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
mapfile -t targets < <(cd fuzz && find . -mindepth 2 -maxdepth 2 -name CMakeLists.txt -printf '%h\n' | sed 's|^\./||' | sort)
bash scripts/build.sh fuzz "${targets[@]/#/fuzz_}"
for name in "${targets[@]}"; do
  work=$(mktemp -d)
  [ -d "fuzz/$name/corpus" ] && cp -r "fuzz/$name/corpus/." "$work/"
  echo "fuzz: $name for ${seconds}s"
  "build/fuzz/fuzz/$name/fuzz_$name" -max_total_time="$seconds" -rss_limit_mb=2048 "$work" 2>&1 | tail -n 3
  rm -rf "$work"
done
