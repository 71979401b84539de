#!/usr/bin/env bash
# The WebAssembly build of the LiteRT runtime (Apache-2.0), the reference that the model runner's
# tests and benchmark compare against (tools/tflite_reference/run.cjs), into third_party/litert/.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec scripts/npm-files.sh @litertjs/core@2.5.3 third_party/litert \
  wasm/litert_wasm_compat_internal.js wasm/litert_wasm_compat_internal.wasm
