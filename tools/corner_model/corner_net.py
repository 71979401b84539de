"""The corner network: a small fully convolutional encoder-decoder.

Input [n, 3, 256, 256] RGB in 0..1, output [n, 4, 128, 128] logits, one map per corner. The
encoder goes down to 1/32 with depthwise-separable residual blocks (dilated at the bottom), so the
deepest cells see the whole photo: which of two pages is the larger, where the light falls. The
decoder comes back up with nearest upsampling and 1x1-projected skips. The 128 x 128 and 64 x 64
layers are kept thin: they cost the most per channel.
"""
from torch import nn
import torch.nn.functional as F


def conv_bn(inputs, outputs, kernel=1, stride=1, relu=True):
    layers = [nn.Conv2d(inputs, outputs, kernel, stride, kernel // 2, bias=False), nn.BatchNorm2d(outputs)]
    if relu:
        layers.append(nn.ReLU(inplace=True))
    return nn.Sequential(*layers)


class SeparableBlock(nn.Module):
    """Depthwise 3x3 then pointwise 1x1; residual when the shape stays."""

    def __init__(self, inputs, outputs, stride=1, dilation=1):
        super().__init__()
        self.depthwise = nn.Sequential(
            nn.Conv2d(inputs, inputs, 3, stride, dilation, dilation=dilation, groups=inputs, bias=False),
            nn.BatchNorm2d(inputs), nn.ReLU(inplace=True))
        self.pointwise = conv_bn(inputs, outputs, relu=False)
        self.residual = stride == 1 and inputs == outputs

    def forward(self, x):
        y = self.pointwise(self.depthwise(x))
        return F.relu(y + x if self.residual else y)


def stage(inputs, outputs, dilations):
    """Halves the resolution, then one block per dilation."""
    return nn.Sequential(SeparableBlock(inputs, outputs, 2), *[SeparableBlock(outputs, outputs, 1, d) for d in dilations])


class CornerNet(nn.Module):
    ENCODER = (12, 24, 48, 96, 128)  # channels at 1/2, 1/4, 1/8, 1/16, 1/32 of the input
    DECODER = (64, 48, 24, 12)       # channels at 1/16, 1/8, 1/4, 1/2

    def __init__(self):
        super().__init__()
        e, d = self.ENCODER, self.DECODER
        self.stem = conv_bn(3, e[0], 3, 2)
        self.down = nn.ModuleList([stage(e[0], e[1], []), stage(e[1], e[2], [1]), stage(e[2], e[3], [1, 2]),
                                   stage(e[3], e[4], [1, 2])])
        above = (e[4],) + d[:-1]
        self.narrow = nn.ModuleList([conv_bn(above[i], d[i]) for i in range(4)])
        self.skips = nn.ModuleList([conv_bn(e[3 - i], d[i]) for i in range(4)])
        self.up = nn.ModuleList([SeparableBlock(d[i], d[i]) for i in range(4)])
        self.head = nn.Conv2d(d[3], 4, 1)

    def forward(self, x):
        features = [self.stem(x)]
        for step in self.down:
            features.append(step(features[-1]))
        y = features[-1]
        for i in range(4):
            y = F.interpolate(self.narrow[i](y), scale_factor=2.0, mode="nearest")
            y = self.up[i](y + self.skips[i](features[3 - i]))
        return self.head(y)
