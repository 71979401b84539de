"""Rendered photos of pages with their true corners, as the corner model sees them.

A photo set is rendered by the project's sample photo renderer in chunks (it writes corners.json
only when a run ends), read back at the model's 256 x 256 input and kept as one .npz per chunk:
  images  uint8 [n, 256, 256, 3] RGB, the photo stretched to the square as the engine redraws it,
  corners float32 [n, 4, 2], x / width and y / height of each corner (0..1),
  scenes  str [n],
  sizes   int32 [n, 2], the photo's width and height in pixels.
"""
import json
import os
import subprocess
import tempfile
from concurrent.futures import ThreadPoolExecutor

import numpy as np
from PIL import Image

INPUT_SIZE = 256
CHUNK = 200


def input_image(path):
    """The photo stretched to 256 x 256 with an area filter, as the engine's redraw shrinks it."""
    with Image.open(path) as photo:
        return np.asarray(photo.convert("RGB").resize((INPUT_SIZE, INPUT_SIZE), Image.BOX), dtype=np.uint8)


def read_photo_set(folder):
    with open(os.path.join(folder, "corners.json")) as index_file:
        index = json.load(index_file)
    images, corners, scenes, sizes = [], [], [], []
    for photo in index["photos"]:
        images.append(input_image(os.path.join(folder, photo["file"])))
        size = np.array([photo["width"], photo["height"]], dtype=np.float64)
        corners.append(np.asarray(photo["corners"], dtype=np.float64) / size)
        scenes.append(photo.get("scene", "standard"))
        sizes.append(size)
    return np.stack(images), np.asarray(corners, dtype=np.float32), np.asarray(scenes), np.asarray(sizes, dtype=np.int32)


def render_chunk(renderer, cache, seed, count, options):
    """Renders one chunk unless its cache file exists; answers the cache file."""
    os.makedirs(cache, exist_ok=True)
    name = os.path.join(cache, "chunk_%d_%d%s.npz" % (seed, count, "".join(options).replace("-", "_")))
    if os.path.exists(name):
        return name
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([renderer, folder, str(count), str(seed), *options], check=True, stdout=subprocess.DEVNULL)
        images, corners, scenes, sizes = read_photo_set(folder)
    partial = name + ".part.npz"
    np.savez(partial, images=images, corners=corners, scenes=scenes, sizes=sizes)
    os.replace(partial, name)
    return name


def render_set(renderer, cache, seeds, options, processes):
    """Renders CHUNK photos per seed in `processes` parallel renderers; answers the cache files."""
    with ThreadPoolExecutor(processes) as pool:
        return list(pool.map(lambda seed: render_chunk(renderer, cache, seed, CHUNK, options), seeds))


def load_set(files, keys=("images", "corners", "scenes", "sizes")):
    """The given arrays of the chunk files, each concatenated over the chunks."""
    parts = [np.load(f) for f in files]
    return tuple(np.concatenate([p[key] for p in parts]) for key in keys)
