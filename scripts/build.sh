#!/usr/bin/env bash
# Configures and builds into build/<kind>. Usage: scripts/build.sh [release|ci|asan|tsan] [target...]
# (without targets: everything)
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}
shift || true
targets=()
for target in "$@"; do targets+=(--target "$target"); done
case "$kind" in
  release) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  ci) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOBRELANT_WERROR=ON) ;;
  asan) flags=(-DCMAKE_BUILD_TYPE=Debug -DDOBRELANT_WERROR=ON -DDOBRELANT_SANITIZE=ON) ;;
  tsan) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOBRELANT_WERROR=ON -DDOBRELANT_THREAD_SANITIZE=ON) ;;
  *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "build/$kind" "${flags[@]}" "${launcher[@]}" >/dev/null
cmake --build "build/$kind" -j "$(nproc)" "${targets[@]}"
