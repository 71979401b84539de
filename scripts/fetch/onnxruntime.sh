#!/usr/bin/env bash
# Installs the ONNX Runtime shared library (CPU, Linux) into third_party/onnxruntime/lib. The runtime
# ships no Debian package and no headers; the library declares the few entries it calls itself.
# Idempotent: does nothing when the pinned version is already in place.
set -euo pipefail
cd "$(dirname "$0")/../.."

version=1.23.2
target=third_party/onnxruntime
stamp=$target/VERSION
[ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ] && [ -f "$target/lib/libonnxruntime.so.1" ] && exit 0

case "$(uname -m)" in
  x86_64) arch=x64 ;;
  aarch64) arch=arm64 ;;
  *) echo "onnxruntime: no prebuilt runtime for $(uname -m)" >&2; exit 1 ;;
esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "onnxruntime: fetching onnxruntime-node@$version"
(cd "$work" && npm pack --silent "onnxruntime-node@$version" >/dev/null)
tarball=$(ls "$work"/onnxruntime-node-*.tgz)
member=package/bin/napi-v6/linux/$arch/libonnxruntime.so.1
tar -xzf "$tarball" -C "$work" "$member"
mkdir -p "$target/lib"
install -m 0644 "$work/$member" "$target/lib/libonnxruntime.so.1"
echo "$version" > "$stamp"
echo "onnxruntime: installed $version in $target"
