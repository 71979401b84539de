#!/usr/bin/python3
"""Trains the bundled document-corner model and writes it as ONNX with a short report.

  train_corner_model.py --renderer <sample_photos> [--cache DIR] [--minutes M | --steps N]
                        [--output corner_model.onnx] [--report corner_model_report.md]
                        [--render-only | --grow]

Renders the training and validation photos with the project's sample photo renderer (cached per
chunk, so a second run renders nothing), trains from the 256 x 256 copies with fixed seeds, keeps
a checkpoint in the cache after every few hundred steps (an interrupted run goes on from it), and
exports [1, 3, 256, 256] "image" -> [1, 4, 128, 128] "heatmaps". With --minutes the learning rate
follows the time spent rather than the steps, so a run ends on time on a busy machine.
--render-only fills the cache and stops; --grow trains at once from the chunks already there and
takes in new ones as a --render-only run beside it adds them.

Uses Debian's python3-torch; at most 4 threads and 3 renderers, leaving the machine to others.
"""
import argparse
import os
import sys
import time

import numpy as np
import torch
import torch.nn.functional as F

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import corner_data  # noqa: E402
import corner_sets  # noqa: E402
from corner_net import CornerNet  # noqa: E402
from corner_targets import corner_error, decode, photo_order, target_maps  # noqa: E402

SEED = 20261213
BATCH = 16
PEAK_RATE = 2e-3
WARM_UP = 0.03  # share of the run
CHECKPOINT_EVERY = 200
RESCAN_EVERY = 300
VALIDATE_EVERY = 1000
FAILURE = 0.10  # a mean corner error over this share of the page diagonal


def chunk_files(cache, sets):
    return [os.path.join(cache, "chunk_%d_%d%s.npz" % (seed, corner_data.CHUNK, "".join(opts).replace("-", "_")))
            for seeds, opts in sets for seed in seeds]


class TrainingPhotos:
    """The training photos in memory; with `grow`, those of the chunks rendered so far, taking in
    new chunks on `refresh`."""

    def __init__(self, cache, grow):
        self.files = chunk_files(cache, corner_sets.TRAINING)
        self.grow = grow
        self.loaded = []
        self.images = np.zeros((0, 256, 256, 3), np.uint8)
        self.corners = np.zeros((0, 4, 2), np.float32)
        self.refresh()

    def refresh(self):
        new = [f for f in self.files if f not in self.loaded and (not self.grow or os.path.exists(f))]
        if not new:
            return
        images, corners = corner_data.load_set(new, ("images", "corners"))
        self.images = np.concatenate([self.images, images])
        self.corners = np.concatenate([self.corners, corners])
        self.loaded += new


def render(renderer, cache, sets, processes=3):
    for seeds, options in sets:
        corner_data.render_set(renderer, cache, list(seeds), options, processes)


def turned(image, corners, angle):
    """The picture turned by `angle` (radians, anticlockwise on screen) about its centre, with the
    corners moved along; None when a corner would leave the picture. Uncovered edges repeat the
    border's pixels."""
    cos, sin = np.cos(angle), np.sin(angle)
    # affine_grid maps each output position to where it samples the input, in -1..1 coordinates.
    sample_at = torch.tensor([[[cos, -sin, 0.0], [sin, cos, 0.0]]], dtype=torch.float32)
    centred = 2 * corners.astype(np.float64) - 1
    moved = (centred @ np.array([[cos, sin], [-sin, cos]]).T + 1) / 2
    if moved.min() < 0 or moved.max() > 1:
        return None
    grid = F.affine_grid(sample_at, [1, *image.shape], align_corners=False)
    picture = F.grid_sample(image[None], grid, mode="bilinear", padding_mode="border", align_corners=False)[0]
    return picture, moved.astype(np.float32)


def augment(images, corners, rng):
    """Flips, turns and light: the geometry moves the corners with the picture. Free turns up to
    60 degrees give the pages turned past 45 degrees, where the corner order flips, more often than
    the photos alone would."""
    n = len(images)
    x = torch.from_numpy(images).permute(0, 3, 1, 2).float() / 255
    c = corners.copy()
    for i in range(n):
        if rng.random() < 0.5:
            x[i] = x[i].flip(-1)
            c[i, :, 0] = 1 - c[i, :, 0]
        if rng.random() < 0.5:
            x[i] = x[i].flip(-2)
            c[i, :, 1] = 1 - c[i, :, 1]
        if rng.random() < 0.3:  # a quarter turn: (x, y) -> (y, 1 - x)
            x[i] = x[i].rot90(1, (-2, -1))
            c[i] = np.stack([c[i, :, 1], 1 - c[i, :, 0]], axis=-1)
        if rng.random() < 0.25:
            result = turned(x[i], c[i], rng.uniform(-np.pi / 3, np.pi / 3))
            if result is not None:
                x[i], c[i] = result
    gain = torch.from_numpy(rng.uniform(0.75, 1.25, (n, 3, 1, 1)).astype(np.float32))
    level = torch.from_numpy(rng.uniform(0.7, 1.2, (n, 1, 1, 1)).astype(np.float32))
    gamma = torch.from_numpy(rng.uniform(0.7, 1.4, (n, 1, 1, 1)).astype(np.float32))
    x = (x.clamp(1e-4, 1) ** gamma) * gain * level
    grey = torch.from_numpy(rng.random((n, 1, 1, 1)) < 0.1)
    x = torch.where(grey, x.mean(dim=1, keepdim=True).expand_as(x), x)
    noise = torch.from_numpy(rng.uniform(0, 0.03, (n, 1, 1, 1)).astype(np.float32))
    x = x + noise * torch.randn_like(x)
    # The engine sees 8-bit values.
    x = (x.clamp(0, 1) * 255).round() / 255
    return x, photo_order(c)


def loss_of(logits, targets):
    """Cross-entropy of each map's softmax over its cells against the target Gaussian, for the
    cyclic turn of the maps' corner order that fits best. The engine orders the four peaks itself,
    so which map holds which corner does not matter, only that each holds a different one; near the
    45-degree turn where the target order flips, a fixed order would teach two maps to hedge between
    the same two corners, and both could then pick the same one."""
    log_p = F.log_softmax(logits.flatten(2), dim=-1)
    t = targets.flatten(2)
    per_turn = torch.stack([-(t.roll(k, dims=1) * log_p).sum(-1).mean(-1) for k in range(4)], dim=-1)
    return per_turn.min(dim=-1).values.mean()


def predict(model, images, batch=32):
    model.eval()
    out = []
    with torch.no_grad():
        for start in range(0, len(images), batch):
            x = torch.from_numpy(images[start:start + batch]).permute(0, 3, 1, 2).float() / 255
            out.append(decode(model(x).numpy()))
    model.train()
    return np.concatenate(out)


def validation_table(model, validation):
    images, corners, scenes, sizes = validation
    errors = corner_error(predict(model, images), corners, sizes)
    rows = []
    for scene in ["all"] + sorted(set(scenes.tolist())):
        e = errors if scene == "all" else errors[scenes == scene]
        rows.append((scene, len(e), int((e > FAILURE).sum()), float(np.median(e)), float(e.mean()), float(e.max())))
    return rows


def format_table(rows):
    lines = ["| scene | photos | failures | median | mean | worst |", "|---|---|---|---|---|---|"]
    for scene, n, failures, median, mean, worst in rows:
        lines.append("| %s | %d | %d | %.2f %% | %.2f %% | %.1f %% |" % (scene, n, failures, 100 * median, 100 * mean, 100 * worst))
    return "\n".join(lines)


def rate_at(progress, peak):
    if progress < WARM_UP:
        return peak * progress / WARM_UP
    return peak * 0.5 * (1 + np.cos(np.pi * min(1.0, (progress - WARM_UP) / (1 - WARM_UP))))


def export(model, path):
    model.eval()
    torch.onnx.export(model, torch.zeros(1, 3, 256, 256), path, opset_version=13, input_names=["image"],
                      output_names=["heatmaps"], do_constant_folding=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--renderer", required=True)
    parser.add_argument("--cache", default="build/corner_training")
    parser.add_argument("--minutes", type=float)
    parser.add_argument("--steps", type=int, default=4000)
    parser.add_argument("--output", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "corner_model.onnx"))
    parser.add_argument("--report", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "corner_model_report.md"))
    parser.add_argument("--threads", type=int, default=4)
    parser.add_argument("--checkpoint", help="this run's checkpoint (default: checkpoint.pt in the cache)")
    parser.add_argument("--start-from", help="a checkpoint whose weights a new run starts from")
    parser.add_argument("--peak-rate", type=float, default=PEAK_RATE)
    parser.add_argument("--render-only", action="store_true")
    parser.add_argument("--grow", action="store_true")
    args = parser.parse_args()
    torch.set_num_threads(min(4, args.threads))
    torch.manual_seed(SEED)
    rng = np.random.default_rng(SEED)

    started = time.time()
    if not args.grow:
        render(args.renderer, args.cache, corner_sets.VALIDATION)
        render(args.renderer, args.cache, corner_sets.TRAINING)
        print("rendered in %.1f min" % ((time.time() - started) / 60))
        if args.render_only:
            return
    validation = corner_data.load_set(chunk_files(args.cache, corner_sets.VALIDATION))
    photos = TrainingPhotos(args.cache, args.grow)
    print("%d training photos, %d validation photos" % (len(photos.images), len(validation[0])))

    model = CornerNet()
    optimiser = torch.optim.AdamW(model.parameters(), lr=args.peak_rate, weight_decay=1e-4)
    checkpoint = args.checkpoint or os.path.join(args.cache, "checkpoint.pt")
    step, trained_seconds = 0, 0.0
    if args.start_from and not os.path.exists(checkpoint):
        model.load_state_dict(torch.load(args.start_from)["model"])
        print("starting from the weights of %s" % args.start_from)
    if os.path.exists(checkpoint):
        state = torch.load(checkpoint)
        model.load_state_dict(state["model"])
        optimiser.load_state_dict(state["optimiser"])
        step, trained_seconds = state["step"], state["seconds"]
        rng = np.random.default_rng([SEED, step])
        print("resuming at step %d" % step)

    budget = args.minutes * 60 if args.minutes else None
    session_start = time.time() - trained_seconds
    progress = 0.0
    while progress < 1:
        elapsed = time.time() - session_start
        progress = elapsed / budget if budget else step / args.steps
        for group in optimiser.param_groups:
            group["lr"] = rate_at(progress, args.peak_rate)
        pick = rng.integers(0, len(photos.images), BATCH)
        x, c = augment(photos.images[pick], photos.corners[pick], rng)
        loss = loss_of(model(x), torch.from_numpy(target_maps(c)))
        optimiser.zero_grad()
        loss.backward()
        optimiser.step()
        step += 1
        if args.grow and step % RESCAN_EVERY == 0:
            photos.refresh()
        if step % 50 == 0:
            print("step %d  %.1f min  rate %.2e  loss %.3f" % (step, elapsed / 60, rate_at(progress, args.peak_rate), loss.item()), flush=True)
        if step % CHECKPOINT_EVERY == 0 or progress >= 1:
            state = {"model": model.state_dict(), "optimiser": optimiser.state_dict(), "step": step,
                     "seconds": time.time() - session_start}
            torch.save(state, checkpoint + ".part")
            os.replace(checkpoint + ".part", checkpoint)
            export(model, os.path.join(args.cache, "latest.onnx"))
            model.train()
        if step % VALIDATE_EVERY == 0:
            print(format_table(validation_table(model, validation)[:1]), flush=True)

    export(model, args.output)
    minutes = (time.time() - session_start) / 60
    table = format_table(validation_table(model, validation))
    with open(args.report, "w") as report:
        report.write("# Corner model training\n\n")
        report.write("- Data: %d rendered training photos (sets in corner_sets.py), %d validation photos from other seeds\n"
                     % (len(photos.images), len(validation[0])))
        report.write("- Network: %d parameters (corner_net.py); batch %d, %d steps (%.1f passes over the photos)\n"
                     % (sum(p.numel() for p in model.parameters()), BATCH, step, step * BATCH / len(photos.images)))
        report.write("- Training time: %.0f min on %d threads (rendering not counted)%s\n"
                     % (minutes, torch.get_num_threads(), ", after the run whose weights it started from" if args.start_from else ""))
        report.write("- Failure: mean corner error over %d %% of the page diagonal\n\n" % (100 * FAILURE))
        report.write("Validation error by scene, decoded the engine's way:\n\n" + table + "\n")
    print(table)


if __name__ == "__main__":
    main()
