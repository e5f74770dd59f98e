"""Decodes a BMP file with Pillow and prints its size and its pixels as RGB, top row
first: "WIDTH HEIGHT MODE" on the first line, then the hex of the pixel bytes."""
import sys

from PIL import Image

with Image.open(sys.argv[1]) as im:
    mode = im.mode
    rgb = im.convert("RGB")
    print(rgb.width, rgb.height, mode)
    print(rgb.tobytes().hex())
