#!/usr/bin/env bash
# The ONNX Runtime shared library (CPU, Linux) into third_party/onnxruntime/lib. The runtime ships no
# Debian package and no headers; the library declares the few entries it calls itself.
set -euo pipefail
cd "$(dirname "$0")/../.."
case "$(uname -m)" in
  x86_64) arch=x64 ;;
  aarch64) arch=arm64 ;;
  *) echo "onnxruntime: no prebuilt runtime for $(uname -m)" >&2; exit 1 ;;
esac
exec scripts/npm-files.sh onnxruntime-node@1.23.2 third_party/onnxruntime/lib \
  "bin/napi-v6/linux/$arch/libonnxruntime.so.1"
