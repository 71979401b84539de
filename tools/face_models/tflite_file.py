"""Reads a TensorFlow Lite model file in place, so that small edits can be written back without
re-encoding it. Field numbers are those of the model file format (Model, SubGraph, Tensor, Buffer,
Operator, OperatorCode tables)."""
import struct


class Table:
    def __init__(self, data, offset):
        self.data = data
        self.offset = offset
        vtable = offset - struct.unpack_from('<i', data, offset)[0]
        self.vtable = vtable
        self.vtable_size = struct.unpack_from('<H', data, vtable)[0]

    def field(self, index):
        """The absolute offset of a field's value, or None when the field is absent."""
        entry = 4 + 2 * index
        if entry >= self.vtable_size:
            return None
        relative = struct.unpack_from('<H', self.data, self.vtable + entry)[0]
        return self.offset + relative if relative else None

    def _target(self, index):
        at = self.field(index)
        return None if at is None else at + struct.unpack_from('<I', self.data, at)[0]

    def table(self, index):
        target = self._target(index)
        return None if target is None else Table(self.data, target)

    def vector(self, index):
        """(offset of the first element, element count) or None."""
        target = self._target(index)
        if target is None:
            return None
        return target + 4, struct.unpack_from('<I', self.data, target)[0]

    def tables(self, index):
        found = self.vector(index)
        if found is None:
            return []
        start, count = found
        result = []
        for k in range(count):
            at = start + 4 * k
            result.append(Table(self.data, at + struct.unpack_from('<I', self.data, at)[0]))
        return result

    def int32s(self, index):
        found = self.vector(index)
        if found is None:
            return []
        start, count = found
        return list(struct.unpack_from('<%di' % count, self.data, start))

    def set_int32(self, index, position, value):
        start, count = self.vector(index)
        assert position < count
        struct.pack_into('<i', self.data, start + 4 * position, value)

    def scalar(self, index, fmt, default=0):
        at = self.field(index)
        return default if at is None else struct.unpack_from(fmt, self.data, at)[0]

    def string(self, index):
        found = self.vector(index)
        if found is None:
            return ''
        start, count = found
        return bytes(self.data[start:start + count]).decode('utf-8', 'replace')


class Model:
    SUBGRAPHS, BUFFERS, OPERATOR_CODES = 2, 4, 1
    TENSOR_SHAPE, TENSOR_TYPE, TENSOR_BUFFER, TENSOR_NAME, TENSOR_SHAPE_SIGNATURE = 0, 1, 2, 3, 7
    INT32 = 2

    def __init__(self, data):
        self.data = bytearray(data)
        self.root = Table(self.data, struct.unpack_from('<I', self.data, 0)[0])

    def subgraphs(self):
        return self.root.tables(self.SUBGRAPHS)

    def buffer_data(self, index):
        """(offset, length) of a buffer's bytes, or None when the buffer is empty."""
        buffer = self.root.tables(self.BUFFERS)[index]
        found = buffer.vector(0)
        return found if found and found[1] > 0 else None

    def opcode(self, index):
        code = self.root.tables(self.OPERATOR_CODES)[index]
        return max(code.scalar(0, '<b'), code.scalar(3, '<i'))
