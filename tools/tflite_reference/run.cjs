'use strict';
// Runs a TensorFlow Lite model with the WebAssembly build of the LiteRT runtime: the reference that the
// native runner is checked and measured against. The runtime's own loader expects a browser worker, so
// the generated script is evaluated with the few globals it looks for.
//
// usage: node run.cjs <runtime wasm folder> <model.tflite> <output folder> <repeat> <input.bin>...
// Inputs are raw little-endian float32 files in the model's input order, at the shapes the model
// declares. Each output i is written raw to <output folder>/output<i>.bin; one JSON line on stdout gives
// the output shapes, the load time, the time of the first run and the mean invoke time over <repeat>
// further runs, in milliseconds.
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
  const [folder, modelPath, outFolder, repeatText, ...inputPaths] = process.argv.slice(2);
  const repeat = Math.max(1, Number(repeatText) || 1);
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
  const runStart = performance.now();
  for (let r = 0; r < repeat; ++r) {
    outputs.forEach((buffer) => buffer.delete());
    outputs = await compiled.run(0, inputs);
  }
  const invokeMs = (performance.now() - runStart) / repeat;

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
