"""Writes the face service's gender model from the weights of face-api's age and gender network
(MIT licensed): a small Xception over the face, then a two-way classifier (male, female).

The service feeds a 128 x 128 RGB face with channels in [0, 1] and reads "Male" when the second output
is below the first. The network was trained on 112 x 112 faces of 0-255 values less a per-channel mean,
then divided by 255; here the mean (over 255) is subtracted inside the model, the network runs on the
128 x 128 face as it comes, and the final 8 x 8 map is averaged whole where the original averages
7 x 7. Measured on the service's own crops of dlib's example photos (59 faces labelled by hand, 40 men
and 19 women): 57 right with this model, 58 with the original at 112 x 112.

usage: make_gender_model.py WEIGHTS_MANIFEST OUTPUT   (the .bin beside the manifest)"""
import json
import os
import sys

import numpy as np

import tflite_writer as tw

INPUT_SIDE = 128
CHANNEL_MEANS = np.array([122.782, 117.001, 104.298]) / 255


def read_weights(manifest_path):
    """The network's weights by name, dequantised (value = stored byte x scale + minimum)."""
    with open(manifest_path) as f:
        group = json.load(f)[0]
    folder = os.path.dirname(manifest_path)
    data = b''.join(open(os.path.join(folder, path), 'rb').read() for path in group['paths'])
    weights, offset = {}, 0
    for entry in group['weights']:
        count = int(np.prod(entry['shape']))
        quantization = entry.get('quantization')
        if quantization:
            stored = np.frombuffer(data, np.uint8, count, offset)
            values = stored * quantization['scale'] + quantization['min']
            offset += count
        else:
            values = np.frombuffer(data, '<f4', count, offset)
            offset += count * 4
        weights[entry['name']] = values.astype(np.float32).reshape(entry['shape'])
    if offset != len(data):
        raise ValueError(f'{len(data) - offset} bytes of weights left over')
    return weights


class Converter:
    def __init__(self, weights):
        self.w = weights
        self.graph = tw.Graph()
        self.count = 0

    def value(self, shape):
        self.count += 1
        return self.graph.tensor(f't{self.count}', shape)

    def relu(self, x, shape):
        out = self.value(shape)
        self.graph.operator(tw.RELU, [x], [out], tw.NO_OPTIONS)
        return out

    def conv(self, x, name, stride, shape, activation=tw.NO_ACTIVATION):
        """A convolution with 'same' padding; filters stored as [height, width, in, out]."""
        filters = self.w[f'{name}/filters'].transpose(3, 0, 1, 2)
        out_shape = [1, -(-shape[1] // stride), -(-shape[2] // stride), filters.shape[0]]
        out = self.value(out_shape)
        self.graph.operator(tw.CONV_2D, [x, self.graph.tensor(f'{name}/filters', filters.shape, filters),
                                         self.graph.tensor(f'{name}/bias', [filters.shape[0]], self.w[f'{name}/bias'])],
                            [out], tw.conv_options(tw.SAME, stride, activation))
        return out, out_shape

    def separable(self, x, name, shape):
        """A depthwise 3 x 3 then a pointwise convolution with bias, stride 1, 'same' padding."""
        depthwise = self.w[f'{name}/depthwise_filter']  # [3, 3, channels, 1]
        depthwise = depthwise.reshape(1, 3, 3, shape[3])
        spread = self.value(shape)
        no_bias = self.graph.tensor(f'{name}/depthwise_bias', [shape[3]], np.zeros(shape[3]))
        self.graph.operator(tw.DEPTHWISE_CONV_2D, [x, self.graph.tensor(f'{name}/depthwise', depthwise.shape, depthwise),
                                                   no_bias], [spread], tw.depthwise_options(tw.SAME, 1, tw.NO_ACTIVATION))
        pointwise = self.w[f'{name}/pointwise_filter'].transpose(3, 0, 1, 2)  # [out, 1, 1, in]
        out_shape = shape[:3] + [pointwise.shape[0]]
        out = self.value(out_shape)
        self.graph.operator(tw.CONV_2D, [spread, self.graph.tensor(f'{name}/pointwise', pointwise.shape, pointwise),
                                         self.graph.tensor(f'{name}/bias', [pointwise.shape[0]], self.w[f'{name}/bias'])],
                            [out], tw.conv_options(tw.SAME, 1, tw.NO_ACTIVATION))
        return out, out_shape

    def add(self, a, b, shape):
        out = self.value(shape)
        self.graph.operator(tw.ADD, [a, b], [out], tw.empty_options(tw.ADD_OPTIONS))
        return out

    def reduction_block(self, x, name, shape, activate_input=True):
        out = self.relu(x, shape) if activate_input else x
        out, out_shape = self.separable(out, f'{name}/separable_conv0', shape)
        out, out_shape = self.separable(self.relu(out, out_shape), f'{name}/separable_conv1', out_shape)
        pooled_shape = [1, -(-shape[1] // 2), -(-shape[2] // 2), out_shape[3]]
        pooled = self.value(pooled_shape)
        self.graph.operator(tw.MAX_POOL_2D, [out], [pooled], tw.pool_options(tw.SAME, 2, 3))
        shortcut, _ = self.conv(x, f'{name}/expansion_conv', 2, shape)
        return self.add(pooled, shortcut, pooled_shape), pooled_shape

    def main_block(self, x, name, shape):
        out = x
        for part in ('separable_conv0', 'separable_conv1', 'separable_conv2'):
            out, _ = self.separable(self.relu(out, shape), f'{name}/{part}', shape)
        return self.add(out, x, shape)

    def model(self):
        g = self.graph
        shape = [1, INPUT_SIDE, INPUT_SIDE, 3]
        face = g.tensor('face', shape)
        centred = self.value(shape)
        g.operator(tw.SUB, [face, g.tensor('channel_means', [3], CHANNEL_MEANS)], [centred],
                   tw.empty_options(tw.SUB_OPTIONS))
        x, shape = self.conv(centred, 'entry_flow/conv_in', 2, shape, tw.RELU_ACTIVATION)
        x, shape = self.reduction_block(x, 'entry_flow/reduction_block_0', shape, activate_input=False)
        x, shape = self.reduction_block(x, 'entry_flow/reduction_block_1', shape)
        for block in ('main_block_0', 'main_block_1'):
            x = self.main_block(x, f'middle_flow/{block}', shape)
        x, shape = self.reduction_block(x, 'exit_flow/reduction_block', shape)
        x, shape = self.separable(x, 'exit_flow/separable_conv', shape)
        x = self.relu(x, shape)
        pooled = self.value([1, 1, 1, shape[3]])
        g.operator(tw.AVERAGE_POOL_2D, [x], [pooled], tw.pool_options(tw.VALID, shape[1], shape[1]))
        flat = self.value([1, shape[3]])
        g.operator(tw.RESHAPE, [pooled, g.tensor('flat/shape', [2], np.array([1, shape[3]]), tw.INT32)], [flat],
                   tw.reshape_options([1, shape[3]]))
        weights = self.w['fc/gender/weights'].T  # [2, features]
        logits = self.value([1, 2])
        g.operator(tw.FULLY_CONNECTED, [flat, g.tensor('gender/weights', weights.shape, weights),
                                        g.tensor('gender/bias', [2], self.w['fc/gender/bias'])], [logits],
                   tw.empty_options(tw.FULLY_CONNECTED_OPTIONS))
        gender = g.tensor('gender', [1, 2])
        g.operator(tw.SOFTMAX, [logits], [gender], tw.softmax_options())
        return g.serialise([face], [gender], 'gender: face-api age and gender network, (male, female)')


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    model = Converter(read_weights(sys.argv[1])).model()
    with open(sys.argv[2], 'wb') as f:
        f.write(model)


if __name__ == '__main__':
    main()
