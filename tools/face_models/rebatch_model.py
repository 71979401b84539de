"""Rewrites a TensorFlow Lite model whose stored batch is fixed (its input's first dimension and the
constant shapes of its RESHAPE operators) to batch 1, so that one image fills its input exactly.

usage: rebatch_model.py INPUT OUTPUT"""
import struct
import sys

from tflite_file import Model

RESHAPE = 22


def rebatch(data):
    model = Model(data)
    graph = model.subgraphs()[0]
    tensors = graph.tables(0)
    inputs = graph.int32s(1)
    batch = tensors[inputs[0]].int32s(Model.TENSOR_SHAPE)[0]
    if batch == 1:
        return model.data
    for tensor in tensors:
        constant = model.buffer_data(tensor.scalar(Model.TENSOR_BUFFER, '<I')) is not None
        shape = tensor.int32s(Model.TENSOR_SHAPE)
        if not constant and len(shape) >= 2 and shape[0] == batch:
            tensor.set_int32(Model.TENSOR_SHAPE, 0, 1)
            if tensor.int32s(Model.TENSOR_SHAPE_SIGNATURE)[:1] == [batch]:
                tensor.set_int32(Model.TENSOR_SHAPE_SIGNATURE, 0, 1)
    reshapes = 0
    for operator in graph.tables(3):
        if model.opcode(operator.scalar(0, '<I')) != RESHAPE:
            continue
        operands = operator.int32s(1)
        if len(operands) < 2:
            continue
        shape_tensor = tensors[operands[1]]
        found = model.buffer_data(shape_tensor.scalar(Model.TENSOR_BUFFER, '<I'))
        if shape_tensor.scalar(Model.TENSOR_TYPE, '<b') != Model.INT32 or found is None:
            continue
        start, _ = found
        if struct.unpack_from('<i', model.data, start)[0] == batch:
            struct.pack_into('<i', model.data, start, 1)
            reshapes += 1
    print('rebatch_model: batch %d -> 1, %d reshape constants rewritten' % (batch, reshapes))
    return model.data


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], 'rb') as source:
        data = source.read()
    with open(sys.argv[2], 'wb') as target:
        target.write(rebatch(data))


if __name__ == '__main__':
    main()
