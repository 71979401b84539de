// Runs the open document scanners scanic and jscanify on photos, for compare_corners.py.
//
//   node peers.mjs <scanic.js> <jscanify folder with jscanify-node.js and opencv.js>
//
// Reads lines "<path> <width> <height>" from stdin, each naming a file of raw RGBA pixels, and
// answers each with one JSON line {"scanic": [[x, y] x 4] | null, "jscanify": ... | null}.
// Both are given the whole photo as a browser page would; each works at its own resolution.
import { createRequire } from "node:module";
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { createInterface } from "node:readline";
import { pathToFileURL } from "node:url";

const [scanicPath, jscanifyFolder] = process.argv.slice(2);

// scanic scales its input on a 2-D canvas. Node has none, so this one does only what scanic asks
// of it: put pixels, draw one canvas scaled into another (an area average, like a browser's
// smoothed drawing) and read the pixels back.
class PixelCanvas {
  constructor(width, height) {
    this.width = width;
    this.height = height;
    this.data = new Uint8ClampedArray(width * height * 4);
  }
  getContext() {
    const canvas = this;
    return {
      set imageSmoothingEnabled(_) {},
      set imageSmoothingQuality(_) {},
      putImageData(image) { canvas.data.set(image.data); },
      getImageData() { return { width: canvas.width, height: canvas.height, data: canvas.data }; },
      drawImage(source, sx, sy, sw, sh, dx, dy, dw, dh) { canvas.drawScaled(source, sw, sh, dw, dh); },
    };
  }
  drawScaled(source, sw, sh, dw, dh) {
    const sums = new Float64Array(dw * dh * 4), counts = new Float64Array(dw * dh);
    for (let y = 0; y < sh; y++) {
      const ty = Math.min(dh - 1, Math.floor((y * dh) / sh));
      for (let x = 0; x < sw; x++) {
        const tx = Math.min(dw - 1, Math.floor((x * dw) / sw)), t = ty * dw + tx, s = (y * sw + x) * 4;
        for (let c = 0; c < 4; c++) sums[t * 4 + c] += source.data[s + c];
        counts[t]++;
      }
    }
    for (let t = 0; t < dw * dh; t++) for (let c = 0; c < 4; c++) this.data[t * 4 + c] = sums[t * 4 + c] / counts[t];
  }
}
globalThis.OffscreenCanvas = PixelCanvas;

// jscanify's node entry loads node-canvas and jsdom for its drawing helpers; its corner search
// needs neither, so both are stood in for.
const require = createRequire(import.meta.url);
const Module = require("node:module");
const load = Module._load;
Module._load = function (request, ...rest) {
  if (request === "canvas") return { Canvas: class {}, createCanvas() {}, Image: class {}, ImageData: class {} };
  if (request === "jsdom") return { JSDOM: class { constructor() { this.window = { document: {} }; } } };
  return load.call(this, request, ...rest);
};

const { scanDocument } = await import(pathToFileURL(resolve(scanicPath)).href);
const Jscanify = require(resolve(jscanifyFolder, "jscanify-node.js"));
const jscanify = new Jscanify();
// OpenCV.js's module object has a `then`: wrapped, so the promise does not try to adopt it.
const { cv } = await new Promise((resolve) => jscanify.loadOpenCV((loaded) => resolve({ cv: loaded })));

const points = (corners, names) => names.map((n) => [corners[n].x, corners[n].y]);

async function runScanic(image) {
  const result = await scanDocument(image, { mode: "detect" });
  return result.success ? points(result.corners, ["topLeft", "topRight", "bottomRight", "bottomLeft"]) : null;
}

function runJscanify(image) {
  const mat = cv.matFromImageData(image);
  try {
    const contour = jscanify.findPaperContour(mat);
    if (!contour) return null;
    const c = jscanify.getCornerPoints(contour);
    const names = ["topLeftCorner", "topRightCorner", "bottomRightCorner", "bottomLeftCorner"];
    return names.every((n) => c[n]) ? points(c, names) : null;
  } finally {
    mat.delete();
  }
}

async function safely(run, image) {
  try {
    return await run(image);
  } catch (error) {
    process.stderr.write(`peers: ${error.message}\n`);
    return null;
  }
}

for await (const line of createInterface({ input: process.stdin })) {
  const [path, width, height] = line.trim().split(" ");
  const image = { width: Number(width), height: Number(height), data: new Uint8ClampedArray(readFileSync(path)) };
  const answer = { scanic: await safely(runScanic, image), jscanify: await safely(runJscanify, image) };
  process.stdout.write(JSON.stringify(answer) + "\n");
}
