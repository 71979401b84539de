#!/usr/bin/env bash
# Times the face models on our runner (bench_tflite) and on the WebAssembly LiteRT reference in Node,
# one thread each, on the same inputs, and prints them side by side: the load (until the model is
# ready to run at its stored input size), the load plus the first run (which also pays for what each
# runtime sets up only when it first runs), and the mean of later runs. Both sides warm up before those
# are timed and then run for at least a second (REFERENCE_TIME for the reference), as Google Benchmark
# does for ours: the reference's first runs are up to twice as slow as its steady ones. A side that
# fails, leaves a figure out, or answers differently from the other (beyond 1e-4 of the output's scale)
# gets no ratio.
# usage: bench/tflite/compare.sh [build folder]   (default build/bench; built in Release)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/bench}
models=(MobileFaceNet onet rnet pnet)
reference_time=${REFERENCE_TIME:-1s}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DDOBRELANT_BUILD_BENCH=ON -DDOBRELANT_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_tflite -j "$(nproc)" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Inputs as the face service feeds them: pixels scaled to [-1, 1).
node -e '
  const fs = require("fs");
  const sizes = { MobileFaceNet: 2 * 112 * 112 * 3, onet: 48 * 48 * 3, rnet: 24 * 24 * 3, pnet: 1280 * 960 * 3 };
  let seed = 1;
  for (const [name, count] of Object.entries(sizes)) {
    const values = new Float32Array(count);
    for (let i = 0; i < count; ++i) { seed = (seed * 1103515245 + 12345) % 2147483648; values[i] = (seed % 256) / 127.5 - 1; }
    fs.writeFileSync(process.argv[1] + "/" + name + ".bin", Buffer.from(values.buffer));
  }' "$work"

DOBRELANT_TFLITE_INPUTS="$work" DOBRELANT_TFLITE_OUTPUTS="$work" "$build/bench/tflite/bench_tflite" --benchmark_format=json \
  --benchmark_min_time=1 >"$work/ours.json" 2>"$work/ours.log" || { cat "$work/ours.log" >&2; exit 1; }
for model in "${models[@]}"; do
  node tools/tflite_reference/run.cjs third_party/litert third_party/face_models/$model.tflite \
    "$work/out-$model" "$reference_time" "$work/$model.bin" >"$work/reference-$model.json"
done

python3 - "$work" "${models[@]}" <<'PY'
import array, json, os, sys
work, models = sys.argv[1], sys.argv[2:]

def floats(path):
    values = array.array("f")
    with open(path, "rb") as file:
        values.frombytes(file.read())
    return values

# Our last invoke's outputs against the reference's, with the agreement the runner's tests ask for.
def check_outputs(model, count):
    for i in range(count):
        ours_path, ref_path = f"{work}/{model}-output{i}.bin", f"{work}/out-{model}/output{i}.bin"
        if not os.path.exists(ours_path) or not os.path.exists(ref_path):
            sys.exit(f"compare: output {i} of {model} is missing on one side")
        a, b = floats(ours_path), floats(ref_path)
        scale = max((abs(v) for v in b), default=0.0)
        if len(a) != len(b) or not all(abs(x - y) <= 1e-4 * max(abs(y), scale) for x, y in zip(a, b)):  # NaN fails
            sys.exit(f"compare: {model} output {i} differs from the reference")

ours = {b["name"]: b for b in json.load(open(f"{work}/ours.json"))["benchmarks"]}
def ms(name):
    b = ours.get(name)
    if not b or b.get("error_occurred") or b.get("time_unit") != "ms":
        sys.exit(f"compare: our benchmark {name} failed or is missing: {b and b.get('error_message')}")
    return b["real_time"]
print(f"{'model':<14}{'ours load':>11}{'ref load':>11}{'ours load+1st':>15}{'ref load+1st':>14}"
      f"{'ours invoke':>13}{'ref invoke':>12}{'load':>9}{'invoke':>9}")
for model in models:
    ref = json.load(open(f"{work}/reference-{model}.json"))
    if not all(key in ref for key in ("loadMs", "firstRunMs", "invokeMs")):
        sys.exit(f"compare: the reference gave no timings for {model}")
    check_outputs(model, len(ref["shapes"]))
    load, first, invoke = ms(f"loadModel/{model}"), ms(f"firstRun/{model}"), ms(f"invokeModel/{model}")
    print(f"{model:<14}{load:9.2f}ms{ref['loadMs']:9.2f}ms{first:13.2f}ms{ref['loadMs'] + ref['firstRunMs']:12.2f}ms"
          f"{invoke:11.3f}ms{ref['invokeMs']:10.3f}ms{ref['loadMs'] / load:8.1f}x{ref['invokeMs'] / invoke:8.1f}x")
PY
