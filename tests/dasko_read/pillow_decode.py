#!/usr/bin/python3
"""Decodes pictures with Pillow into the form the picture readers promise, for the
reader tests to compare with.

Usage: pillow_decode.py [--upright] OUTDIR FILE...
With --upright each picture is first turned as its EXIF orientation says
(ImageOps.exif_transpose).
For the n-th FILE (from 0) it writes OUTDIR/n.raw, or OUTDIR/n.err when Pillow cannot
decode it. A .raw file holds, little-endian:
  u32 width, u32 height, u32 indexed (1 when Pillow keeps palette indices and the
  picture has no transparency), u32 x0, y0, x1, y1 (the box the first frame covers:
  a GIF image's own box, else the whole picture), then width*height*3 bytes of RGB with alpha
  composited over white as (c*a + 255*(255-a) + 127) // 255 and 16-bit samples
  reduced to their high byte; then, when indexed, width*height index bytes.
"""
import struct
import sys

import numpy as np
from PIL import Image, ImageOps

Image.MAX_IMAGE_PIXELS = None


def over_white(rgb, alpha):
    a = alpha.astype(np.uint32)[..., None]
    c = rgb.astype(np.uint32)
    return ((c * a + 255 * (255 - a) + 127) // 255).astype(np.uint8)


def expected(im):
    mode = im.mode
    indices = None
    if mode in ("I;16", "I;16B", "I;16L", "I;16N", "I"):
        gray = (np.array(im).astype(np.uint32) >> 8).astype(np.uint8)
        rgb = np.repeat(gray[..., None], 3, axis=2)
    elif mode in ("LA", "La", "PA", "RGBA", "RGBa") or "transparency" in im.info:
        rgba = np.array(im.convert("RGBA"))
        rgb = over_white(rgba[..., :3], rgba[..., 3])
    else:
        if mode == "P":
            indices = np.array(im).astype(np.uint8)
        rgb = np.array(im.convert("RGB"))
    return rgb, indices


def main():
    args = sys.argv[1:]
    upright = args[0] == "--upright"
    if upright:
        args = args[1:]
    outdir = args[0]
    for n, path in enumerate(args[1:]):
        try:
            with Image.open(path) as opened:
                opened.seek(0)
                im = ImageOps.exif_transpose(opened) if upright else opened
                box = (0, 0) + im.size
                if im.format == "GIF" and im.tile:
                    box = im.tile[0][1]
                rgb, indices = expected(im)
        except Exception as e:  # Pillow refuses it: the test decides what that means
            with open(f"{outdir}/{n}.err", "w") as f:
                f.write(repr(e))
            continue
        h, w = rgb.shape[:2]
        with open(f"{outdir}/{n}.raw", "wb") as f:
            f.write(struct.pack("<III", w, h, 1 if indices is not None else 0))
            f.write(struct.pack("<IIII", *box))
            f.write(np.ascontiguousarray(rgb, dtype=np.uint8).tobytes())
            if indices is not None:
                f.write(indices.tobytes())


if __name__ == "__main__":
    main()
