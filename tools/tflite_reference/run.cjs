'use strict';
// Runs a TensorFlow Lite model with the WebAssembly build of the LiteRT runtime: the reference that the
// native runner is checked and measured against. The runtime's own loader expects a browser worker, so
// the generated script is evaluated with the few globals it looks for.
//
// usage: node run.cjs <runtime wasm folder> <model.tflite> <output folder> <runs> <input.bin>...
// Inputs are raw little-endian float32 files in the model's input order, at the shapes the model
// declares. Each output i is written raw to <output folder>/output<i>.bin; one JSON line on stdout gives
// the output shapes, the load time, the time of the first run and the mean invoke time of the later
// runs, in milliseconds. <runs> is a count ("20": that many runs after the first) or a time ("1s": runs
// for that long to warm up, then the timed runs for at least that long). Node compiles WebAssembly
// with a quick baseline compiler first and moves hot code to its optimising compiler later, so only a
// warmed-up time is the runtime's steady speed; a count alone mostly times the baseline code.
const fs = require('fs');
const path = require('path');

function loadFactory(folder) {
  const file = path.join(folder, 'litert_wasm_compat_internal.js');
  const source = fs.readFileSync(file, 'utf8');
  const module = { exports: {} };
  globalThis.self = globalThis;
  globalThis.importScripts = () => { throw new Error('importScripts is not available'); };
  const evaluate = new Function('module', 'exports', 'require', '__dirname', '__filename', source);
  evaluate(module, module.exports, require, folder, file);
  return module.exports;
}

function vectorToArray(vector) {
  const values = [];
  for (let i = 0; i < vector.size(); ++i) values.push(vector.get(i));
  vector.delete();
  return values;
}

async function main() {
  const [folder, modelPath, outFolder, runsText, ...inputPaths] = process.argv.slice(2);
  const seconds = runsText.endsWith('s') ? Number(runsText.slice(0, -1)) : 0;
  const count = seconds > 0 ? 1 : Math.max(1, Number(runsText) || 1);
  const wasm = await loadFactory(folder)({ print: () => {}, printErr: () => {} });
  const environment = wasm.LiteRtEnvironment.create(null);

  const loadStart = performance.now();
  const modelData = fs.readFileSync(modelPath);
  const modelPtr = wasm._malloc(modelData.byteLength);
  wasm.HEAPU8.set(modelData, modelPtr);
  const model = wasm.loadModel(environment, modelPtr, modelData.byteLength);
  const compiled = await wasm.compileModel(environment, model, {
    environment, accelerator: 'wasm', cpuOptions: { numThreads: 1 }, gpuOptions: {}, webNNOptions: {},
  });
  const loadMs = performance.now() - loadStart;

  const signature = model.getSignature(0);
  const inputCount = signature.inputNames().size();
  const outputCount = signature.outputNames().size();
  if (inputPaths.length !== inputCount) {
    throw new Error(`the model has ${inputCount} inputs, ${inputPaths.length} given`);
  }
  const inputs = inputPaths.map((file, i) => {
    const type = model.getInputTensorType(0, i);
    const bytes = fs.readFileSync(file);
    if (bytes.byteLength !== type.bytes()) {
      throw new Error(`input ${i} needs ${type.bytes()} bytes, ${file} has ${bytes.byteLength}`);
    }
    const buffer = wasm.LiteRtTensorBuffer.createManaged(
      environment, wasm.LiteRtTensorBufferType.HOST_MEMORY, type, bytes.byteLength);
    type.delete();
    const ptr = buffer.lock(wasm.LiteRtTensorBufferLockMode.WRITE);
    wasm.HEAPU8.set(bytes, ptr);
    buffer.unlock();
    return buffer;
  });

  const firstStart = performance.now();
  let outputs = await compiled.run(0, inputs);
  const firstRunMs = performance.now() - firstStart;
  // Runs until `least` runs and `ms` milliseconds have both passed; gives the mean time of a run.
  const runFor = async (least, ms) => {
    const start = performance.now();
    let runs = 0;
    while (runs < least || performance.now() - start < ms) {
      outputs.forEach((buffer) => buffer.delete());
      outputs = await compiled.run(0, inputs);
      ++runs;
    }
    return (performance.now() - start) / runs;
  };
  if (seconds > 0) await runFor(1, seconds * 1000);
  const invokeMs = await runFor(count, seconds * 1000);

  fs.mkdirSync(outFolder, { recursive: true });
  const shapes = [];
  for (let i = 0; i < outputCount; ++i) {
    const buffer = outputs[i];
    const type = buffer.tensorType();
    const layout = type.layout();
    shapes.push(vectorToArray(layout.dimensions()));
    layout.delete();
    type.delete();
    const ptr = buffer.lock(wasm.LiteRtTensorBufferLockMode.READ);
    fs.writeFileSync(path.join(outFolder, `output${i}.bin`), wasm.HEAPU8.slice(ptr, ptr + buffer.packedSize()));
    buffer.unlock();
  }
  console.log(JSON.stringify({ shapes, loadMs, firstRunMs, invokeMs }));
}

main().catch((error) => {
  console.error(`tflite reference: ${error.message ?? error}`);
  process.exit(1);
});
