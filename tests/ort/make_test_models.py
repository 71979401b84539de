#!/usr/bin/python3
"""Small ONNX models for the runtime wrapper and corner engine tests.

  identity.onnx     input "x" float [2, 3] -> output "y", the same values
  wrong_size.onnx   input "image" float [1, 3, 256, 256] -> output "flat", its first 65535 values
  empty_output.onnx input "image" float [1, 3, 256, 256] -> output "flat", none of its values

Usage: make_test_models.py <output folder>
"""
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper


def save(model, folder, name):
    model.ir_version = 7
    onnx.checker.check_model(model)
    onnx.save(model, os.path.join(folder, name))


def identity():
    graph = helper.make_graph(
        [helper.make_node("Identity", ["x"], ["y"])], "identity",
        [helper.make_tensor_value_info("x", TensorProto.FLOAT, [2, 3])],
        [helper.make_tensor_value_info("y", TensorProto.FLOAT, [2, 3])])
    return helper.make_model(graph, opset_imports=[helper.make_opsetid("", 13)])


def first_values(count, name):
    initializers = [
        numpy_helper.from_array(np.array([0], dtype=np.int64), "starts"),
        numpy_helper.from_array(np.array([count], dtype=np.int64), "ends"),
        numpy_helper.from_array(np.array([1], dtype=np.int64), "axes"),
    ]
    graph = helper.make_graph(
        [helper.make_node("Flatten", ["image"], ["all"]),
         helper.make_node("Slice", ["all", "starts", "ends", "axes"], ["flat"])],
        name,
        [helper.make_tensor_value_info("image", TensorProto.FLOAT, [1, 3, 256, 256])],
        [helper.make_tensor_value_info("flat", TensorProto.FLOAT, [1, count])],
        initializers)
    return helper.make_model(graph, opset_imports=[helper.make_opsetid("", 13)])


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_test_models.py <output folder>")
    os.makedirs(sys.argv[1], exist_ok=True)
    save(identity(), sys.argv[1], "identity.onnx")
    save(first_values(65535, "wrong_size"), sys.argv[1], "wrong_size.onnx")
    save(first_values(0, "empty_output"), sys.argv[1], "empty_output.onnx")


if __name__ == "__main__":
    main()
