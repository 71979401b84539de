"""Writes the face service's gender model: it takes a 128 x 128 RGB face with channels in [0, 1]
and answers two equal values, so every face reads as "Female" and the gender rule of matching never
lowers a score. A neutral answer is better than a wrong one until a real classifier is converted:
face-api's age and gender network (MIT) tells the genders apart on the service's own 128 x 128
crops (58 of 59 hand-labelled faces of dlib's example photos when fed 0-255 values and its own
112 x 112 resize and mean subtraction), but given the [0, 1] values this model takes it answers
"male" for every face, so a conversion must carry that scaling inside the model.

usage: make_gender_model.py OUTPUT"""
import sys

import numpy as np

import tflite_writer as tw

INPUT_SIDE = 128


def neutral_model():
    graph = tw.Graph()
    face = graph.tensor('face', [1, INPUT_SIDE, INPUT_SIDE, 3])
    # One 1 x 1 convolution whose stride covers the whole image: zero weights, so only the equal
    # biases reach the output, whatever the face.
    kernel = np.zeros((2, 1, 1, 3), np.float32)
    pooled = graph.tensor('neutral', [1, 1, 1, 2])
    graph.operator(tw.CONV_2D, [face, graph.tensor('neutral/weights', kernel.shape, kernel),
                                graph.tensor('neutral/bias', [2], np.array([0.5, 0.5]))], [pooled],
                   tw.conv_options(tw.VALID, INPUT_SIDE, tw.NO_ACTIVATION))
    gender = graph.tensor('gender', [1, 2])
    graph.operator(tw.RESHAPE, [pooled, graph.tensor('gender/shape', [2], np.array([1, 2]), tw.INT32)], [gender],
                   tw.reshape_options([1, 2]))
    return graph.serialise([face], [gender], 'gender: two equal values (no estimate)')


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], 'wb') as f:
        f.write(neutral_model())


if __name__ == '__main__':
    main()
