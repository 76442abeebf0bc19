#!/usr/bin/env python3
"""Writes a media tree of FILES files totalling SIZE bytes (mixed sizes, nested folders, one
file in five read-only) under ROOT, laid out as the installer's media."""
import os
import random
import stat
import sys

root = sys.argv[1]
files = int(sys.argv[2]) if len(sys.argv) > 2 else 5000
total = int(sys.argv[3]) if len(sys.argv) > 3 else 1 << 30
rng = random.Random(20260511)
block = rng.randbytes(1 << 20)

# Most files small, some of a few megabytes, a handful large.
weights = []
for i in range(files):
    r = rng.random()
    weights.append(rng.uniform(1, 64) if r < 0.9 else rng.uniform(500, 4000) if r < 0.99 else rng.uniform(20000, 60000))
scale = total / sum(weights)
sizes = [int(w * scale) for w in weights]
sizes[0] += total - sum(sizes)

# Where the files go: program files carry most, the libraries and the rest a little.
areas = [("ishield/CHRr/22", 0.86), ("commun/DX", 0.04), ("ishield/CHRr/client", 0.03),
         ("ishield/client", 0.02), ("ishield/deploi", 0.01), ("commun/_dll", 0.04)]


def folder_for(index):
    x = (index * 0.6180339887) % 1.0
    for area, share in areas:
        if x < share:
            break
        x -= share
    depth = index % 4
    parts = [area] + ["d%d" % ((index // (7 ** k)) % 6) for k in range(1, depth + 1)]
    return os.path.join(root, *parts)


def write(path, size):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        while size > 0:
            n = min(size, len(block))
            f.write(block[:n])
            size -= n


for i, size in enumerate(sizes[:-1]):
    path = os.path.join(folder_for(i), "f%05d.dat" % i)
    write(path, size)
    if i % 5 == 0:
        os.chmod(path, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
write(os.path.join(root, "commun", "vexinstall.exe"), sizes[-1])
with open(os.path.join(root, "wssntconfig.ini"), "w") as f:
    f.write("[Proxy]\r\n")
