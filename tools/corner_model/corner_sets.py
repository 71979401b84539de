"""The photo sets of one training run, fixed by their renderer seeds.

Training and validation seeds never meet, and neither meets the seeds the evaluation renders
(bench/corner_accuracy).
"""
SMALL = ["--long-side", "800"]
VARIED = ["--varied"] + SMALL

# (seeds, renderer options): 200 photos per seed.
TRAINING = [
    (range(1, 51), VARIED),
    (range(101, 109), SMALL),
]
VALIDATION = [
    (range(900001, 900003), VARIED),
    (range(900101, 900102), SMALL),
]
