#!/usr/bin/python3
"""Writes the small source pictures of the export tests into OUTDIR.

Every picture is asymmetric (a letter F on a background, distinct colours in each
quadrant), so a flip or a mirror shows. Heights are even: the BMP writer makes
every picture an even number of rows high.
"""
import sys

import numpy as np
from PIL import Image


def letter_f(w, h):
    """A boolean mask of a letter F, w x h."""
    m = np.zeros((h, w), bool)
    m[h // 8: h - h // 8, w // 6: w // 6 + max(1, w // 8)] = True
    m[h // 8: h // 8 + max(1, h // 8), w // 6: w - w // 6] = True
    m[h // 2: h // 2 + max(1, h // 10), w // 6: w - w // 3] = True
    return m


def rgb_picture(w, h):
    y, x = np.mgrid[0:h, 0:w]
    a = np.stack([(x * 255 // max(1, w - 1)), (y * 255 // max(1, h - 1)),
                  ((x ^ y) * 7) % 256], axis=2).astype(np.uint8)
    a[letter_f(w, h)] = (250, 10, 20)
    return a


def main():
    out = sys.argv[1]
    w, h = 37, 24
    rgb = rgb_picture(w, h)
    Image.fromarray(rgb).save(f"{out}/asym.png")
    Image.fromarray(rgb).save(f"{out}/asym.tif")
    Image.fromarray(rgb).save(f"{out}/asym.ppm")
    Image.fromarray(rgb).save(f"{out}/asym_dpi.png", dpi=(72, 72))

    alpha = np.dstack([rgb, (np.arange(w * h).reshape(h, w) * 5 % 256).astype(np.uint8)])
    Image.fromarray(alpha, "RGBA").save(f"{out}/alpha.png")

    mask = letter_f(w, h)
    two = Image.fromarray(mask.astype(np.uint8), "P")
    two.putpalette([20, 40, 200, 255, 250, 0])
    two.save(f"{out}/pal2.png")

    y, x = np.mgrid[0:h, 0:w]
    sixteen = ((x // 3 + 2 * (y // 4)) % 13).astype(np.uint8)
    sixteen[mask] = 13
    p16 = Image.fromarray(sixteen, "P")
    p16.putpalette([v for i in range(14) for v in (i * 18, 255 - i * 18, (i * 77) % 256)])
    p16.save(f"{out}/pal16.png")
    p16.save(f"{out}/pal16.gif")

    gray = ((x * 7 + y * 3) % 256).astype(np.uint8)
    gray[mask] = 255
    Image.fromarray(gray, "L").save(f"{out}/gray.png")
    Image.fromarray((gray.astype(np.uint16) * 257 + 3).astype(np.uint16), "I;16").save(
        f"{out}/gray16.png")

    big = np.dstack([x % 256, y % 256, (x + y) % 256]).astype(np.uint8)
    Image.fromarray(np.tile(big, (6, 4, 1))).save(f"{out}/tall.png")  # 148 x 144: 3 bands


if __name__ == "__main__":
    main()
