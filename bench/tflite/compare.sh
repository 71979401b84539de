#!/usr/bin/env bash
# Times the face models on our runner (tflite_run_model) and on the WebAssembly LiteRT reference in Node
# (tools/tflite_reference/run.cjs), one thread each, on the same inputs, and prints them side by side:
# the load (until the model is ready to run at its stored input size), the load plus the first run
# (which also pays for what each runtime sets up only when it first runs, and for the fresh memory it
# touches), and the mean of later runs after a warm-up.
#
# Both sides are the same kind of program: one fresh process per sample, inputs filled before the first
# run's clock starts, timed in-process. The samples are paired (ours and the reference back to back,
# the order flipping from pair to pair) and both sides get the same number of them; the figures are
# medians, the ratios medians of the pairs' ratios. Every run's exit status is checked, and every run's
# outputs are checked against its partner's (within 1e-4 of the output's scale): a model that fails
# either check gets no figures at all.
#
# The reference is LiteRT's WebAssembly build, the only build of it that installs here (no native one
# does): its ratios compare our runner with that build, not with a native TensorFlow Lite runtime.
#
# usage: bench/tflite/compare.sh [build folder]   (default build/bench-tflite, a Release build of its
# own, so that no other build's settings are touched). SAMPLES (default 5) sets the pairs per model,
# REFERENCE_TIME (default 1s) the warm-up and timing of the later runs.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/bench-tflite}
models=(MobileFaceNet onet rnet pnet)
samples=${SAMPLES:-5}
reference_time=${REFERENCE_TIME:-1s}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DDOBRELANT_BUILD_BENCH=ON -DDOBRELANT_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target tflite_run_model -j 4 >/dev/null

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

# run <side> <model> <name> <runs>: one fresh process; its JSON line goes to <name>.json, its outputs to
# the folder <name>.
run() {
  local side=$1 model=$2 name=$3 runs=$4
  local command=("$build/bench/tflite/tflite_run_model")
  [[ $side == reference ]] && command=(node tools/tflite_reference/run.cjs third_party/litert)
  if ! "${command[@]}" third_party/face_models/$model.tflite "$work/$name" "$runs" "$work/$model.bin" \
      >"$work/$name.json" 2>"$work/$name.log"; then
    echo "compare: $side failed on $model:" >&2
    cat "$work/$name.log" >&2
    exit 1
  fi
}

for model in "${models[@]}"; do
  for ((s = 1; s <= samples; ++s)); do
    sides=(ours reference)
    ((s % 2)) || sides=(reference ours)
    for side in "${sides[@]}"; do run "$side" "$model" "$model-$side-$s" 1; done
  done
  for side in ours reference; do run "$side" "$model" "$model-$side-steady" "$reference_time"; done
done

python3 - "$work" "$samples" "${models[@]}" <<'PY'
import array, json, os, statistics, sys
work, samples, models = sys.argv[1], int(sys.argv[2]), sys.argv[3:]

def floats(path):
    values = array.array("f")
    with open(path, "rb") as file:
        values.frombytes(file.read())
    return values

def result(name):
    ran = json.load(open(f"{work}/{name}.json"))
    if not all(key in ran for key in ("shapes", "loadMs", "firstRunMs", "invokeMs")):
        sys.exit(f"compare: {name} gave no timings")
    return ran

# Our outputs against the reference's from the partner run, with the agreement the runner's tests ask for.
def check_pair(model, ours, ref, tag):
    if ours["shapes"] != ref["shapes"]:
        sys.exit(f"compare: {model} ({tag}) output shapes differ: {ours['shapes']} against {ref['shapes']}")
    for i in range(len(ref["shapes"])):
        paths = [f"{work}/{model}-{side}-{tag}/output{i}.bin" for side in ("ours", "reference")]
        if not all(os.path.exists(path) for path in paths):
            sys.exit(f"compare: output {i} of {model} ({tag}) is missing on one side")
        a, b = floats(paths[0]), floats(paths[1])
        scale = max((abs(v) for v in b), default=0.0)
        if len(a) != len(b) or not all(abs(x - y) <= 1e-4 * max(abs(y), scale) for x, y in zip(a, b)):  # NaN fails
            sys.exit(f"compare: {model} output {i} ({tag}) differs from the reference")

print(f"{samples} paired fresh processes per model; medians in ms; ratios ours / reference (below 1: ours faster)")
print("reference: LiteRT's WebAssembly build in Node (no native build of it installs here), not a native runtime")
print(f"{'model':<14}{'ours load':>10}{'ref load':>10}{'ratio':>7}{'ours load+1st':>15}{'ref load+1st':>14}{'ratio':>7}"
      f"{'ours invoke':>13}{'ref invoke':>12}{'ratio':>7}")
for model in models:
    pairs = []
    for s in range(1, samples + 1):
        ours, ref = result(f"{model}-ours-{s}"), result(f"{model}-reference-{s}")
        check_pair(model, ours, ref, str(s))
        pairs.append((ours, ref))
    ours_steady, ref_steady = result(f"{model}-ours-steady"), result(f"{model}-reference-steady")
    check_pair(model, ours_steady, ref_steady, "steady")
    load = [(o["loadMs"], r["loadMs"]) for o, r in pairs]
    first = [(o["loadMs"] + o["firstRunMs"], r["loadMs"] + r["firstRunMs"]) for o, r in pairs]
    median = statistics.median
    def columns(values):
        return (f"{median(o for o, _ in values):10.2f}{median(r for _, r in values):10.2f}"
                f"{median(o / r for o, r in values):6.2f}x")
    invoke = ours_steady["invokeMs"], ref_steady["invokeMs"]
    print(f"{model:<14}{columns(load)}{columns(first)[:10]:>15}{columns(first)[10:20]:>14}{columns(first)[20:]:>7}"
          f"{invoke[0]:13.3f}{invoke[1]:12.3f}{invoke[0] / invoke[1]:6.2f}x")
PY
