#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a short time (FUZZ_SECONDS, default 20)
# on its committed seed corpus. A finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=Debug -DDOBRELANT_BUILD_TESTS=OFF -DDOBRELANT_BUILD_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
mapfile -t targets < <(cd fuzz && find . -mindepth 2 -maxdepth 2 -name CMakeLists.txt -printf '%h\n' | sed 's|^\./||' | sort)
for name in "${targets[@]}"; do
  cmake --build build/fuzz --target "fuzz_$name" -j "$(nproc)"
  work=$(mktemp -d)
  [ -d "fuzz/$name/corpus" ] && cp -r "fuzz/$name/corpus/." "$work/"
  echo "fuzz: $name for ${seconds}s"
  "build/fuzz/fuzz/$name/fuzz_$name" -max_total_time="$seconds" -rss_limit_mb=2048 "$work" 2>&1 | tail -n 3
  rm -rf "$work"
done
