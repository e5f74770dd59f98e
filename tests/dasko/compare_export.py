#!/usr/bin/python3
"""Compares an exported BMP with Pillow's own decoding of its source.

Usage: compare_export.py SOURCE BMP BITS TOLERANCE
The BMP must be a BMP file of BITS bits per pixel and the source's size, whose pixels
equal the source's (alpha composited over white, 16-bit samples reduced to their high
byte) within TOLERANCE per channel; when both are palette pictures their indices must
be equal too. Prints what differs and exits 1 on a mismatch.
"""
import struct
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, __file__.rsplit("/", 2)[0] + "/dasko_read")
from pillow_decode import expected  # noqa: E402


def main():
    source, bmp, bits, tolerance = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    with open(bmp, "rb") as f:
        head = f.read(30)
    if head[:2] != b"BM":
        print("not a BMP file")
        return 1
    file_bits = struct.unpack_from("<H", head, 28)[0]
    if file_bits != bits:
        print(f"{file_bits} bits per pixel, expected {bits}")
        return 1
    with Image.open(source) as src, Image.open(bmp) as out:
        src.seek(0)
        want, want_idx = expected(src)
        got = np.array(out.convert("RGB"))
        if got.shape != want.shape:
            print(f"size {got.shape[1]} x {got.shape[0]}, expected {want.shape[1]} x {want.shape[0]}")
            return 1
        diff = np.abs(got.astype(int) - want.astype(int))
        if diff.max() > tolerance:
            y, x = np.argwhere(diff.max(axis=2) > tolerance)[0]
            print(f"pixel {x},{y} is {got[y, x]}, expected {want[y, x]}; largest difference {diff.max()}")
            return 1
        if want_idx is not None and out.mode == "P" and not np.array_equal(np.array(out), want_idx):
            print("palette indices differ")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
