#!/usr/bin/python3
# same_pixels.py BMP EXPECTED: decodes both with Pillow (EXPECTED a PPM or PNG) and
# exits 0 when their sizes and RGB pixels are equal, else prints the first difference.
import sys

from PIL import Image

a = Image.open(sys.argv[1])
a.load()
b = Image.open(sys.argv[2]).convert("RGB")
if a.size != b.size:
    print(f"size {a.size} != {b.size}")
    sys.exit(1)
a = a.convert("RGB")
pa, pb = a.load(), b.load()
bad = [(x, y) for y in range(a.size[1]) for x in range(a.size[0]) if pa[x, y] != pb[x, y]]
if bad:
    x, y = bad[0]
    print(f"{len(bad)} pixels differ; first at {x},{y}: {pa[x, y]} != {pb[x, y]}")
    sys.exit(1)
