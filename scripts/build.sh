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
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  # Paths below the tree's root are hashed relative to it, and the working folder is left out of the
  # hash, so a clone or work tree in another folder hits the objects an earlier build of it left.
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=true
fi
cmake -S . -B "build/$kind" "${flags[@]}" "${launcher[@]}" >/dev/null
cmake --build "build/$kind" -j "$(nproc)" "${targets[@]}"
