"""Writes a TensorFlow Lite model file from tensors and operators, with the operator options that
the face tools need. Field numbers are those of the model file format."""
import flatbuffers
import numpy as np

FLOAT32, INT32 = 0, 2
SAME, VALID = 0, 1
NO_ACTIVATION, RELU_ACTIVATION = 0, 1

ADD, AVERAGE_POOL_2D, CONV_2D, DEPTHWISE_CONV_2D = 0, 1, 3, 4
FULLY_CONNECTED, MAX_POOL_2D, RELU, RESHAPE, SOFTMAX, SUB = 9, 17, 19, 22, 25, 41
CONV_OPTIONS, DEPTHWISE_OPTIONS, POOL_OPTIONS, FULLY_CONNECTED_OPTIONS = 1, 2, 5, 8
SOFTMAX_OPTIONS, ADD_OPTIONS, RESHAPE_OPTIONS, SUB_OPTIONS = 9, 11, 17, 28
NO_OPTIONS = (0, lambda b: 0)


def _options(kind, size, fields):
    """Operator options of `kind`: a table of `size` slots with the given (slot, writer, value) fields;
    values equal to the format's default of 0 are left out, as the format allows."""
    def build(b):
        b.StartObject(size)
        for slot, writer, value in fields:
            getattr(b, writer)(slot, value, 0)
        return b.EndObject()
    return kind, build


def conv_options(padding, stride, activation):
    return _options(CONV_OPTIONS, 6, [(0, 'PrependInt8Slot', padding), (1, 'PrependInt32Slot', stride),
                                      (2, 'PrependInt32Slot', stride), (3, 'PrependInt8Slot', activation)])


def depthwise_options(padding, stride, activation):
    return _options(DEPTHWISE_OPTIONS, 7, [(0, 'PrependInt8Slot', padding), (1, 'PrependInt32Slot', stride),
                                           (2, 'PrependInt32Slot', stride), (3, 'PrependInt32Slot', 1),
                                           (4, 'PrependInt8Slot', activation)])


def pool_options(padding, stride, size):
    return _options(POOL_OPTIONS, 6, [(0, 'PrependInt8Slot', padding), (1, 'PrependInt32Slot', stride),
                                      (2, 'PrependInt32Slot', stride), (3, 'PrependInt32Slot', size),
                                      (4, 'PrependInt32Slot', size)])


def empty_options(kind):
    return _options(kind, 1, [])


def softmax_options(beta=1.0):
    return _options(SOFTMAX_OPTIONS, 1, [(0, 'PrependFloat32Slot', beta)])


def reshape_options(shape):
    def build(b):
        shape_offset = b.CreateNumpyVector(np.array(shape, dtype='<i4'))
        b.StartObject(1)
        b.PrependUOffsetTRelativeSlot(0, shape_offset, 0)
        return b.EndObject()
    return RESHAPE_OPTIONS, build


class Graph:
    def __init__(self):
        self.tensors = []   # (name, shape, type, buffer index)
        self.buffers = [b'']  # buffer 0 is the empty buffer of computed tensors
        self.operators = []  # (operator code, inputs, outputs, options)

    def tensor(self, name, shape, data=None, type=FLOAT32):
        buffer = 0
        if data is not None:
            self.buffers.append(np.ascontiguousarray(data).astype('<f4' if type == FLOAT32 else '<i4').tobytes())
            buffer = len(self.buffers) - 1
        self.tensors.append((name, list(shape), type, buffer))
        return len(self.tensors) - 1

    def operator(self, code, inputs, outputs, options):
        self.operators.append((code, inputs, outputs, options))

    def serialise(self, inputs, outputs, description):
        b = flatbuffers.Builder(1 << 20)
        codes = sorted({op[0] for op in self.operators})

        def int_vector(values):
            return b.CreateNumpyVector(np.array(values, dtype='<i4'))

        def table_vector(offsets):
            b.StartVector(4, len(offsets), 4)
            for offset in reversed(offsets):
                b.PrependUOffsetTRelative(offset)
            return b.EndVector()

        buffers = []
        for data in self.buffers:
            vector = None
            if data:
                b.StartVector(1, len(data), 16)
                b.head = b.head - len(data)
                b.Bytes[b.head:b.head + len(data)] = data
                b.vectorNumElems = len(data)
                vector = b.EndVector()
            b.StartObject(3)
            if vector is not None:
                b.PrependUOffsetTRelativeSlot(0, vector, 0)
            buffers.append(b.EndObject())
        tensors = []
        for name, shape, type, buffer in self.tensors:
            name_offset, shape_offset = b.CreateString(name), int_vector(shape)
            b.StartObject(8)
            b.PrependUOffsetTRelativeSlot(0, shape_offset, 0)
            b.PrependInt8Slot(1, type, 0)
            b.PrependUint32Slot(2, buffer, 0)
            b.PrependUOffsetTRelativeSlot(3, name_offset, 0)
            tensors.append(b.EndObject())
        operators = []
        for code, op_inputs, op_outputs, (options_type, build) in self.operators:
            options = build(b)
            in_offset, out_offset = int_vector(op_inputs), int_vector(op_outputs)
            b.StartObject(6)
            b.PrependUint32Slot(0, codes.index(code), 0)
            b.PrependUOffsetTRelativeSlot(1, in_offset, 0)
            b.PrependUOffsetTRelativeSlot(2, out_offset, 0)
            b.PrependUint8Slot(3, options_type, 0)
            b.PrependUOffsetTRelativeSlot(4, options, 0)
            operators.append(b.EndObject())
        graph_parts = (table_vector(tensors), int_vector(inputs), int_vector(outputs), table_vector(operators))
        b.StartObject(5)
        for slot, offset in enumerate(graph_parts):
            b.PrependUOffsetTRelativeSlot(slot, offset, 0)
        graph = b.EndObject()
        code_tables = []
        for code in codes:
            b.StartObject(4)
            b.PrependInt8Slot(0, min(code, 127), 0)
            b.PrependInt32Slot(2, 1, 1)
            b.PrependInt32Slot(3, code, 0)
            code_tables.append(b.EndObject())
        code_vector, graphs = table_vector(code_tables), table_vector([graph])
        description_offset, buffer_vector = b.CreateString(description), table_vector(buffers)
        b.StartObject(5)
        b.PrependUint32Slot(0, 3, 0)
        b.PrependUOffsetTRelativeSlot(1, code_vector, 0)
        b.PrependUOffsetTRelativeSlot(2, graphs, 0)
        b.PrependUOffsetTRelativeSlot(3, description_offset, 0)
        b.PrependUOffsetTRelativeSlot(4, buffer_vector, 0)
        b.Finish(b.EndObject(), file_identifier=b'TFL3')
        return bytes(b.Output())
