"""Training targets and the engine's decoding, in the heat maps' grid of 128 x 128 cells.

The engine turns the strongest cell (column, row) of a map into the point (width * column / 128,
height * row / 128): the cell's top-left corner. So each target peaks on the cell whose top-left
corner is nearest the true corner, and nothing biases the decoded point up or left.
"""
import numpy as np

GRID = 128
SIGMA = 1.5  # cells


def photo_order(corners):
    """Corners [..., 4, 2] sorted the way the maps are assigned: the one most up and left of the
    centre first, then clockwise on screen. Unlike a sort by x + y, this never gives one corner
    two maps, even with the page turned 45 degrees."""
    centre = corners.mean(axis=-2, keepdims=True)
    offset = corners - centre
    angle = np.arctan2(offset[..., 1], offset[..., 0])
    order = np.argsort(angle, axis=-1)
    ordered = np.take_along_axis(corners, order[..., None], axis=-2)
    sorted_angle = np.take_along_axis(angle, order, axis=-1)
    off_up_left = np.abs(np.remainder(sorted_angle + 0.75 * np.pi + np.pi, 2 * np.pi) - np.pi)
    first = np.argmin(off_up_left, axis=-1)
    rolled = (first[..., None] + np.arange(4)) % 4
    return np.take_along_axis(ordered, rolled[..., None], axis=-2)


def target_maps(corners):
    """Normalised Gaussians [n, 4, 128, 128] (each map sums to 1) around u = x * 128, v = y * 128,
    evaluated at whole cell indices, for corners [n, 4, 2] in 0..1 of the photo."""
    cells = np.arange(GRID, dtype=np.float32)
    u = corners[..., 0:1] * GRID
    v = corners[..., 1:2] * GRID
    across = np.exp(-((cells - u) ** 2) / (2 * SIGMA ** 2))  # [n, 4, 128]
    down = np.exp(-((cells - v) ** 2) / (2 * SIGMA ** 2))
    maps = down[..., :, None] * across[..., None, :]
    return (maps / maps.sum(axis=(-2, -1), keepdims=True)).astype(np.float32)


def decode(heatmaps):
    """The engine's decoding of logits [n, 4, 128, 128]: the top-left corner of each map's first
    strongest cell, in 0..1 of the photo, sorted by the engine's corner order."""
    flat = heatmaps.reshape(heatmaps.shape[0], 4, -1)
    best = np.argmax(flat, axis=-1)
    points = np.stack([best % GRID, best // GRID], axis=-1).astype(np.float64) / GRID
    return np.stack([engine_order(p) for p in points])


def engine_order(points):
    """Top-left = smallest x + y, bottom-right = largest, top-right = smallest y - x, bottom-left
    = largest; ties to the lowest index. When that gives one point two roles although the points
    differ, the engine orders them clockwise from the most up-left one instead (photo_order)."""
    s = points[:, 0] + points[:, 1]
    d = points[:, 1] - points[:, 0]
    roles = points[[np.argmin(s), np.argmin(d), np.argmax(s), np.argmax(d)]]
    if len(np.unique(roles, axis=0)) < len(np.unique(points, axis=0)):
        return photo_order(points)
    return roles


def corner_error(found, truth, sizes):
    """Mean corner distance as a share of the page diagonal, for points in 0..1 of photos of the
    given pixel sizes. Corners are paired by the best rotation of the truth's order, so a page
    turned past 45 degrees is judged by where its corners are, not by their names."""
    scale = sizes[:, None, :].astype(np.float64)
    f, t = found * scale, truth * scale
    diagonal = (np.linalg.norm(t[:, 0] - t[:, 2], axis=-1) + np.linalg.norm(t[:, 1] - t[:, 3], axis=-1)) / 2
    errors = [np.linalg.norm(f - np.roll(t, k, axis=1), axis=-1).mean(axis=-1) for k in range(4)]
    return np.min(errors, axis=0) / diagonal
