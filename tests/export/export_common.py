"""Shared pieces of the end-to-end export tests: running `qorvu export` in a fresh
Windows directory, the synthetic source pictures, the three independent BMP
decoders, and the expected output geometry and nearest-neighbour resampling.

Every run gets QORVU_WINDIR pointing at a temporary folder of the test's own, so
the developer's settings are never read, and a fixed display.
"""
import io
import os
import struct
import subprocess
import tempfile

import numpy as np
from PIL import Image

CORPUS = os.environ.get("QORVU_CORPUS") or "/work/shared/corpus"


class Qorvu:
    """Runs the host with a Windows directory of its own."""

    def __init__(self, exe, work):
        self.exe = exe
        self.windir = tempfile.mkdtemp(prefix="windir-", dir=work)
        self.env = dict(os.environ)
        self.env["QORVU_WINDIR"] = self.windir
        self.env["QORVU_DISPLAY"] = "1920x1080@96:32"
        self.env.pop("XDG_CONFIG_HOME", None)

    def export(self, source, output, *options, timeout=120, **kw):
        return subprocess.run([self.exe, "export", source, output, "--quiet", *options],
                              env=self.env, capture_output=True, timeout=timeout, **kw)


# --- Synthetic pictures ------------------------------------------------------

def letter_f(width, height):
    """A red letter F on blue with a green dot at the top left: a flip, a mirror
    image or a red/blue swap all change it."""
    a = np.zeros((height, width, 3), np.uint8)
    a[:, :] = (0, 0, 255)
    x0, x1 = width // 4, width // 4 + max(2, width // 8)
    a[height // 6: height - height // 6, x0:x1] = (255, 0, 0)
    a[height // 6: height // 6 + max(2, height // 8), x0: width - width // 5] = (255, 0, 0)
    mid = height // 2
    a[mid: mid + max(2, height // 10), x0: width - width // 3] = (255, 0, 0)
    a[1:3, 1:3] = (0, 255, 0)
    return a


def long_runs(width, height):
    """Bands of one colour longer than the longest RLE run, lone pixels, and a run
    ending at the row's end."""
    a = np.zeros((height, width, 3), np.uint8)
    colours = [(200, 30, 30), (20, 160, 40), (250, 250, 250), (10, 10, 120)]
    for y in range(height):
        a[y, :] = colours[(y // 5) % len(colours)]
        if y % 7 == 3:
            a[y, 300:302] = (0, 0, 0)
        if y % 11 == 5:
            a[y, width - 1] = (255, 255, 0)
    return a


def gray_ramp(width, height):
    y, x = np.mgrid[0:height, 0:width]
    g = ((x * 7 + y * 3) % 256).astype(np.uint8)
    g[letter_f(width, height)[:, :, 0] == 255] = 255
    return g


def palette_picture(width, height, colours):
    """A P-mode picture using `colours` entries, with the F in the last one."""
    y, x = np.mgrid[0:height, 0:width]
    idx = ((x // 3 + 2 * (y // 4)) % (colours - 1)).astype(np.uint8)
    idx[letter_f(width, height)[:, :, 0] == 255] = colours - 1
    im = Image.fromarray(idx, "P")
    im.putpalette([v for i in range(colours)
                   for v in ((i * 37) % 256, 255 - (i * 53) % 256, (i * 91) % 256)])
    return im


def write_synthetics(folder):
    """Writes the synthetic sources; returns {name: (path, has_resolution)}."""
    out = {}

    def save(name, im, has_dpi=False, **kw):
        path = os.path.join(folder, name)
        im.save(path, **kw)
        out[name] = (path, has_dpi)

    f = Image.fromarray(letter_f(48, 34))
    save("f.png", f, True, dpi=(96, 96))
    save("f.ppm", f)
    save("f.gif", f.quantize(4))
    save("f.tif", f, True, dpi=(150, 150))
    save("f_odd.png", Image.fromarray(letter_f(37, 26)))
    save("runs.png", Image.fromarray(long_runs(602, 40)))
    save("gray.png", Image.fromarray(gray_ramp(45, 30), "L"))
    save("pal16.png", palette_picture(41, 28, 16), bits=4)
    save("pal200.gif", palette_picture(40, 30, 200))
    rgba = np.dstack([letter_f(40, 26), (np.arange(40 * 26).reshape(26, 40) * 5 % 256)])
    save("alpha.png", Image.fromarray(rgba.astype(np.uint8), "RGBA"))
    bw = Image.fromarray((letter_f(33, 22)[:, :, 0] == 255).astype(np.uint8) * 255, "L")
    save("bilevel.png", bw.convert("1"))
    return out


# --- Decoding -------------------------------------------------------------------

def source_rgb(path):
    """The source as Pillow decodes it, alpha composited over white."""
    im = Image.open(path)
    im.seek(0)
    if im.mode in ("RGBA", "LA", "PA") or (im.mode == "P" and "transparency" in im.info):
        a = np.asarray(im.convert("RGBA")).astype(np.uint32)
        rgb, al = a[:, :, :3], a[:, :, 3:4]
        return ((rgb * al + 255 * (255 - al) + 127) // 255).astype(np.uint8)
    return np.asarray(im.convert("RGB"))


def pnm_rgb(data):
    return np.asarray(Image.open(io.BytesIO(data)).convert("RGB"))


def decode_pillow(path):
    with Image.open(path) as im:
        return np.asarray(im.convert("RGB"))


def decode_magick(path):
    out = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True,
                         check=True, timeout=120).stdout
    return pnm_rgb(out)


def decode_netpbm(path):
    out = subprocess.run(["bmptopnm", path], capture_output=True, check=True,
                         timeout=120).stdout
    return pnm_rgb(out)


DECODERS = [("Pillow", decode_pillow), ("ImageMagick", decode_magick),
            ("netpbm", decode_netpbm)]


def bmp_header(data):
    """(header kind 'win3'/'os2', width, height, bits, compression, palette RGB list)."""
    size = struct.unpack_from("<I", data, 14)[0]
    if size == 12:
        w, h, _, bits = struct.unpack_from("<HHHH", data, 18)
        kind, comp, entry, pal_at = "os2", 0, 3, 26
        count = (1 << bits) if bits <= 8 else 0
    else:
        w, h, _, bits, comp = struct.unpack_from("<iiHHI", data, 18)
        used = struct.unpack_from("<I", data, 46)[0]
        kind, entry, pal_at = "win3", 4, 14 + size
        count = (used or (1 << bits)) if bits <= 8 else 0
    pal = [tuple(data[pal_at + i * entry + 2 - c] for c in range(3)) for i in range(count)]
    return kind, w, h, bits, comp, pal


def bmp_indices(path):
    """The palette indices as Pillow reads them (palette files only)."""
    with Image.open(path) as im:
        return np.asarray(im.convert("P") if im.mode == "1" else im)


# --- Expected geometry ------------------------------------------------------------

def whole(v):
    """Truncation toward zero that counts a value within 1e-6 below a whole number
    as that number."""
    n = int(v)
    if v - n > 1 - 1e-6:
        n += 1
    return n


def fit_to_box(box_w_in, box_h_in, xres, yres, sw, sh):
    """Output pixels for a source of sw x sh pixels fitted into a box in inches."""
    bw = float(whole(xres * box_w_in))
    bh = float(whole(yres * box_h_in))
    box_ratio, src_ratio = bw / bh, sw / sh
    if src_ratio < box_ratio:
        bw -= whole(bw - src_ratio * bh)
    elif src_ratio > box_ratio:
        bh -= whole(bh - bw / src_ratio)
    return whole(xres * (bw / xres)), whole(yres * (bh / yres))


def pixels_option(w, h):
    """What --pixels WxH sets: a resolution and the size in inches."""
    r = max(1, (max(w, h) + 21) // 22)
    return r, w / r, h / r


def nearest_indices(src, dst):
    """Source positions of the dst target positions, in storage order: shrinking
    drops positions, growing repeats them from the last position back; the first
    source position fills whatever the f64 counts leave at the start."""
    if dst <= src:
        ratio = src / dst
        return np.array([int(k * ratio) for k in range(dst - 1)] + [src - 1])
    ratio = dst / src
    out = np.zeros(dst, int)
    pos = dst - 1
    for m in range(1, src + 1):
        for _ in range(int(m * ratio) - int((m - 1) * ratio)):
            if pos >= 0:
                out[pos] = src - m
                pos -= 1
    return out


def resample(rgb, width, height):
    """rgb (top row first) brought to width x height by nearest neighbour; rows are
    counted from the bottom as the picture is stored."""
    sh, sw = rgb.shape[:2]
    if (sw, sh) == (width, height):
        return rgb
    bottom_up = rgb[::-1]
    rows = nearest_indices(sh, height)
    cols = nearest_indices(sw, width)
    out = np.empty((height, width, 3), np.uint8)
    for ty, sy in enumerate(rows):
        out[ty] = bottom_up[sy][cols]
    return out[::-1]
