#!/usr/bin/python3
"""Writes the bundled document-corner model: a small ONNX graph of plain operators.

The graph finds a light page on a darker background without any training:
  1. whiteness of the 256 x 256 RGB input: luminance less the colour's distance from grey, so a
     bright but coloured surface (wood, cloth, a tinted desk) counts as background,
  2. a 2 x 2 average down to the 128 x 128 grid of the heat maps,
  3. a Gaussian blur, so texture and noise do not reach the threshold,
  4. a soft threshold between the image's own mean and its brightest cell, which separates the
     page from the background under any overall exposure,
  5. a one-cell dilation of that page mask, which gives back the cell that the blur and the
     threshold take off each corner,
  6. four copies of the mask, each weighted by a fixed ramp that rises towards one corner of the
     image, so each heat map peaks at the page's extreme point towards that corner.

Input "image" [1, 3, 256, 256] (RGB planes, values 0..1); output "heatmaps" [1, 4, 128, 128]
(top-left, top-right, bottom-right, bottom-left). Usage: make_corner_model.py <output.onnx>
"""
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

INPUT_SIZE = 256
GRID = 128
# The values below were tuned on rendered sample photos (bench/corner_accuracy).
# How much the colour's distance from grey (|R - G| + |G - B|) takes off the luminance.
COLOUR_PENALTY = 2.0
BLUR_SIGMA = 0.7
# Where the threshold sits between the image's mean (0) and its brightest cell (1).
THRESHOLD_TOWARDS_MAX = 0.35
# Steepness of the soft threshold, per unit of whiteness.
SHARPNESS = 120.0
# Cells the page mask grows by in every direction.
GROWTH = 1
# How strongly each ramp prefers its own corner; the page mask dominates, the ramp only picks the
# extreme point of the page.
RAMP_WEIGHT = 0.5


def gaussian_kernel(sigma):
    radius = int(np.ceil(2.5 * sigma))
    offsets = np.arange(-radius, radius + 1, dtype=np.float64)
    line = np.exp(-(offsets ** 2) / (2.0 * sigma * sigma))
    kernel = np.outer(line, line)
    return (kernel / kernel.sum()).astype(np.float32), radius


def ramps():
    """Four maps over the grid, each 1 - RAMP_WEIGHT at the far corner rising to 1 at its own."""
    coords = np.arange(GRID, dtype=np.float32) / (GRID - 1)
    x = coords[np.newaxis, :]
    y = coords[:, np.newaxis]
    towards = [
        (1 - x) + (1 - y),  # top-left
        x + (1 - y),        # top-right
        x + y,              # bottom-right
        (1 - x) + y,        # bottom-left
    ]
    maps = [1.0 - RAMP_WEIGHT + RAMP_WEIGHT * (t / 2.0) for t in towards]
    return np.stack(maps)[np.newaxis].astype(np.float32)


def constant(name, array):
    return numpy_helper.from_array(np.asarray(array, dtype=np.float32), name)


def build():
    kernel, radius = gaussian_kernel(BLUR_SIGMA)
    initializers = [
        constant("colour_weights", np.array([[0.299, 0.587, 0.114], [1, -1, 0], [0, 1, -1]]).reshape(3, 3, 1, 1)),
        constant("whiteness_weights", np.array([1.0, -COLOUR_PENALTY, -COLOUR_PENALTY]).reshape(1, 3, 1, 1)),
        constant("blur_kernel", kernel.reshape(1, 1, *kernel.shape)),
        constant("towards_max", np.full((1, 1, 1, 1), THRESHOLD_TOWARDS_MAX)),
        constant("sharpness", np.full((1, 1, 1, 1), SHARPNESS)),
        constant("corner_ramps", ramps()),
    ]
    nodes = [
        # Luminance, R - G and G - B; their sizes; whiteness = luminance - penalty x colourfulness.
        helper.make_node("Conv", ["image", "colour_weights"], ["colour"], kernel_shape=[1, 1], name="colour"),
        helper.make_node("Abs", ["colour"], ["colour_size"], name="colour_size"),
        helper.make_node("Conv", ["colour_size", "whiteness_weights"], ["whiteness"], kernel_shape=[1, 1],
                         name="whiteness"),
        helper.make_node("AveragePool", ["whiteness"], ["grid"], kernel_shape=[2, 2], strides=[2, 2], name="down"),
        helper.make_node("Conv", ["grid", "blur_kernel"], ["smooth"], kernel_shape=list(kernel.shape),
                         pads=[radius] * 4, name="blur"),
        helper.make_node("GlobalAveragePool", ["smooth"], ["mean"], name="mean"),
        helper.make_node("GlobalMaxPool", ["smooth"], ["brightest"], name="brightest"),
        helper.make_node("Sub", ["brightest", "mean"], ["span"], name="span"),
        helper.make_node("Mul", ["span", "towards_max"], ["lift"], name="lift"),
        helper.make_node("Add", ["mean", "lift"], ["threshold"], name="threshold"),
        helper.make_node("Sub", ["smooth", "threshold"], ["above"], name="above"),
        helper.make_node("Mul", ["above", "sharpness"], ["steep"], name="steep"),
        helper.make_node("Sigmoid", ["steep"], ["page"], name="page"),
        helper.make_node("MaxPool", ["page"], ["grown"], kernel_shape=[2 * GROWTH + 1] * 2, pads=[GROWTH] * 4,
                         name="grow"),
        helper.make_node("Concat", ["grown"] * 4, ["pages"], axis=1, name="fan_out"),
        helper.make_node("Mul", ["pages", "corner_ramps"], ["heatmaps"], name="heatmaps"),
    ]
    graph = helper.make_graph(
        nodes,
        "document_corners",
        [helper.make_tensor_value_info("image", TensorProto.FLOAT, [1, 3, INPUT_SIZE, INPUT_SIZE])],
        [helper.make_tensor_value_info("heatmaps", TensorProto.FLOAT, [1, 4, GRID, GRID])],
        initializers,
    )
    model = helper.make_model(graph, producer_name="dobrelant-corner-model",
                              opset_imports=[helper.make_opsetid("", 13)])
    model.ir_version = 7
    onnx.checker.check_model(model)
    return model


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_corner_model.py <output.onnx>")
    onnx.save(build(), sys.argv[1])


if __name__ == "__main__":
    main()
