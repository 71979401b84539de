#!/usr/bin/env bash
# Configures and builds into build/<kind>. Usage: scripts/build.sh [release|ci|asan|tsan|fuzz] [target...]
# (without targets: everything). BUILD_JOBS sets how many compilers run at once (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}
shift || true
targets=()
for target in "$@"; do targets+=(--target "$target"); done
case "$kind" in
  release) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  # Line tables are all a CI failure needs of debug information; full -g makes every object several
  # times larger and every link slower. A test program starts once, not once per case (a failing
  # case is still named in the program's output).
  ci) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOBRELANT_WERROR=ON "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
             "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DDOBRELANT_TEST_WHOLE_PROGRAMS=ON) ;;
  # The ci kind already compiles every header on its own; line tables are all a sanitizer's report
  # needs. The library at -O1 (the sanitizers' own advice: every finding kept) runs the tests in half
  # the time; the test bodies stay at -O0, where they compile in half the time.
  asan) flags=(-DCMAKE_BUILD_TYPE=Debug -DDOBRELANT_WERROR=ON -DDOBRELANT_SANITIZE=ON -DDOBRELANT_HEADER_CHECKS=OFF
               "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" -DDOBRELANT_TEST_PROGRAM_OPTIONS=-O0
               -DDOBRELANT_TEST_WHOLE_PROGRAMS=ON) ;;
  tsan) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOBRELANT_WERROR=ON -DDOBRELANT_THREAD_SANITIZE=ON) ;;
  fuzz) flags=(-DCMAKE_BUILD_TYPE=Debug -DDOBRELANT_BUILD_TESTS=OFF -DDOBRELANT_BUILD_FUZZ=ON
               -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac
# Ninja for a new build folder (an existing one keeps the generator it was made with).
if command -v ninja >/dev/null && [ ! -e "build/$kind/CMakeCache.txt" ]; then flags+=(-G Ninja); fi
# lld links the test programs several times faster than the default linker.
if command -v ld.lld >/dev/null; then
  flags+=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld)
fi
if command -v ccache >/dev/null; then
  flags+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  # Paths below the tree's root are hashed relative to it, and the working folder is left out of the
  # hash, so a clone or work tree in another folder hits the objects an earlier build of it left.
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=true
fi
cmake -S . -B "build/$kind" "${flags[@]}" >/dev/null
cmake --build "build/$kind" -j "${BUILD_JOBS:-$(nproc)}" "${targets[@]}"
