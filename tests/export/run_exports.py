#!/usr/bin/python3
"""`qorvu export` end to end, read back by three independent decoders.

Sources: the synthetic pictures of export_common (PNG, PPM, GIF, TIFF; gray,
palette, bi-level and alpha ones) and corpus photographs (photos/jpeg, photos/png)
downscaled to about 0.12 megapixels, plus one photograph at full size.

For each source and each setup (colour format 2/16/256/24 x Windows 3.x / OS/2 x
RLE on/off at the source's own size; 2/16/256/24 x RLE on/off fitted by --pixels
and by --size with --resolution) the BMP file is checked:
- the header: layout, bit depth, compression, and the size the geometry gives;
- Pillow, ImageMagick and netpbm decode it to the same pixels, exactly;
- 24 bits: equal to the source (as Pillow decodes it) brought to the output size
  by nearest neighbour, exactly;
- palette and gray sources at a colour format of at least their depth: the same
  pixels, and at their own depth the same palette;
- other palette outputs: mean error against the source within a bound per colour
  format (after a 4 x 4 box average for the dithered ones), and a second export
  gives the same bytes.
"""
import argparse
import concurrent.futures
import os
import shutil
import sys
import tempfile

import numpy as np
from PIL import Image

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from export_common import (CORPUS, DECODERS, Qorvu, bmp_header, fit_to_box,  # noqa: E402
                           pixels_option, resample, source_rgb, write_synthetics)

PHOTOS = [
    "photos/jpeg/jxl_flower_q85_420.jpg",
    "photos/jpeg/sharp_2569067123_aca715a2ee_o.jpg",
    "photos/png/jxl_cvo9xd_keong_macan_srgb8.png",
    "photos/png/jxl_flower.png",
    "photos/png/jxl_u76c0g_bliznaca_srgb8.png",
    "photos/png/skimage_astronaut.png",
    "photos/png/skimage_chelsea.png",
    "photos/png/skimage_coffee.png",
    "photos/png/skimage_motorcycle_left.png",
]
FULL_SIZE = "photos/jpeg/sharp_2569067123_aca715a2ee_o.jpg"
SMALL_PIXELS = 120_000

# Bounds on the mean absolute error per channel against the source: plain pixels
# for 256 colours, 4 x 4 box averages of the gray value for the dithered formats.
MEAN_BOUND = {8: 8.0, 4: 18.0, 1: 20.0}
SOURCE_BITS = {"1": 1, "L": 8, "P": 8}


def source_bits(path):
    """The bits per pixel the import filter is expected to keep: a PNG's own bit
    depth for gray and palette pictures, 8 for other palette and gray pictures."""
    with Image.open(path) as im:
        mode = im.mode
    if mode not in SOURCE_BITS:
        return 24
    with open(path, "rb") as f:
        head = f.read(26)
    if head[:8] == b"\x89PNG\r\n\x1a\n":
        return head[24]
    return SOURCE_BITS[mode]


def source_palette(path):
    with Image.open(path) as im:
        if im.mode == "1":
            return [(0, 0, 0), (255, 255, 255)]
        if im.mode == "L":
            return [(g, g, g) for g in range(256)]
        if im.mode == "P":
            p = im.getpalette()
            n = 1 << source_bits(path)
            return [tuple(p[i * 3: i * 3 + 3]) for i in range(min(n, len(p) // 3))]
    return None


def make_photos(folder):
    out = {}
    for rel in PHOTOS:
        path = os.path.join(CORPUS, rel)
        im = Image.open(path).convert("RGB")
        f = (SMALL_PIXELS / (im.size[0] * im.size[1])) ** 0.5
        small = im.resize((int(im.size[0] * f), int(im.size[1] * f)), Image.BILINEAR)
        base, ext = os.path.splitext(os.path.basename(rel))
        dest = os.path.join(folder, f"small_{base}{ext}")
        small.save(dest, quality=90) if ext == ".jpg" else small.save(dest)
        out[os.path.basename(dest)] = (dest, False)
    return out


def even(h):
    return (h + 1) & ~1


def fits(w, h, has_dpi):
    """(name, options, expected width, expected height) for each way of fitting."""
    if has_dpi:
        src = ["--resolution", "source", "--size", "source"]
    else:
        src = ["--pixels", f"{w}x{h}"]
    pw, ph = max(1, w * 3 // 5), max(1, h * 3 // 5)
    r, wi, hi = pixels_option(pw, ph)
    ow, oh = fit_to_box(wi, hi, r, r, w, h)
    sw, sh = fit_to_box(1.5, 1.0, 120, 120, w, h)
    return [("source", src, w, even(h)),
            ("pixels", ["--pixels", f"{pw}x{ph}"], ow, even(oh)),
            ("size", ["--size", "1.5x1", "--resolution", "120"], sw, even(sh))]


def box_gray(rgb, n):
    """The gray value averaged over n x n boxes."""
    g = rgb.astype(np.float64) @ np.array([0.299, 0.587, 0.114])
    h, w = (g.shape[0] // n) * n, (g.shape[1] // n) * n
    return g[:h, :w].reshape(h // n, n, w // n, n).mean(axis=(1, 3))


class Results:
    def __init__(self):
        self.failures = []
        self.checked = 0
        self.worst = {}
        self.jpeg_diff = 0

    def fail(self, what, why):
        self.failures.append(f"{what}: {why}")

    def note_error(self, bits, value):
        self.worst[bits] = max(self.worst.get(bits, 0.0), value)


def check_one(q, work, name, path, ref, fit, colors, kind, rle, results):
    fit_name, fit_opts, ew, eh = fit
    what = f"{name} --colors {colors} --{kind} {'--rle' if rle else '--no-rle'} [{fit_name}]"
    out = os.path.join(work, f"{name}_{colors}_{kind}_{int(rle)}_{fit_name}.bmp")
    opts = ["--colors", str(colors), f"--{kind}", "--rle" if rle else "--no-rle", *fit_opts]
    r = q.export(path, out, *opts)
    if r.returncode != 0 or not os.path.exists(out):
        return results.fail(what, f"exit {r.returncode}: {r.stderr.decode().strip()}")
    data = open(out, "rb").read()
    hkind, w, h, bits, comp, pal = bmp_header(data)
    want_bits = {2: 1, 16: 4, 256: 8, 24: 24}[colors]
    want_comp = {8: 1, 4: 2}.get(bits, 0) if rle and kind == "win3" else 0
    if (hkind, w, h, bits, comp) != (kind, ew, eh, want_bits, want_comp):
        return results.fail(what, f"header {(hkind, w, h, bits, comp)}, expected "
                                  f"{(kind, ew, eh, want_bits, want_comp)}")
    decoded = {}
    for dname, decode in DECODERS:
        try:
            decoded[dname] = decode(out)
        except Exception as e:  # a decoder that refuses the file is a failure
            return results.fail(what, f"{dname} cannot decode: {e}")
    first = decoded["Pillow"]
    for dname, a in decoded.items():
        if a.shape != first.shape or not np.array_equal(a, first):
            return results.fail(what, f"{dname} decodes differently from Pillow")
    if first.shape[:2] != (eh, ew):
        return results.fail(what, f"decoded size {first.shape[:2]}")
    expected = resample(ref, ew, eh)
    sbits = source_bits(path)
    if bits == 24 or (sbits <= 8 and bits >= sbits):
        if not np.array_equal(first, expected):
            diff = np.abs(first.astype(int) - expected).max()
            return results.fail(what, f"pixels differ from the source (max {diff})")
        if sbits == bits <= 8:
            spal = source_palette(path)
            if pal[:len(spal)] != spal:
                return results.fail(what, "the source's palette was not kept")
    else:
        if bits == 8:
            err = np.abs(first.astype(int) - expected).mean()
        else:
            # Pictures grow after dithering: the box spans four source pixels.
            n = 4 * max(1, -(-ew // ref.shape[1]), -(-eh // ref.shape[0]))
            err = np.abs(box_gray(first, n) - box_gray(expected, n)).mean()
        results.note_error(bits, err)
        if err > MEAN_BOUND[bits]:
            return results.fail(what, f"mean error {err:.2f} above {MEAN_BOUND[bits]}")
    if bits <= 8 and fit_name == "source":
        again = out + ".again.bmp"
        q.export(path, again, *opts)
        if open(again, "rb").read() != data:
            return results.fail(what, "a second export gives other bytes")
        os.remove(again)
    os.remove(out)
    results.checked += 1


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvu", required=True)
    ap.add_argument("--work", required=True)
    args = ap.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)  # what an earlier run left
    os.makedirs(args.work)
    work = tempfile.mkdtemp(prefix="exports-", dir=args.work)
    q = Qorvu(args.qorvu, work)

    sources = write_synthetics(work)
    if os.path.isdir(os.path.join(CORPUS, "photos")):
        sources.update(make_photos(work))
    else:
        print(f"corpus not found at {CORPUS}: synthetic pictures only")

    results = Results()
    jobs = []
    for name, (path, has_dpi) in sources.items():
        ref = source_rgb(path)
        for fit in fits(ref.shape[1], ref.shape[0], has_dpi):
            kinds = ["win3", "os2"] if fit[0] == "source" else ["win3"]
            for colors in (2, 16, 256, 24):
                for kind in kinds:
                    for rle in (False, True):
                        jobs.append((name, path, ref, fit, colors, kind, rle))
    full = os.path.join(CORPUS, FULL_SIZE)
    if os.path.exists(full):
        ref = source_rgb(full)
        h, w = ref.shape[:2]
        jobs.append(("full_" + os.path.basename(full), full, ref,
                     ("source", ["--pixels", f"{w}x{h}"], w, even(h)), 24, "win3", False))

    with concurrent.futures.ThreadPoolExecutor(min(12, os.cpu_count() or 4)) as pool:
        def run(job):
            try:
                check_one(q, work, *job, results)
            except Exception as e:  # report the case, go on with the others
                results.fail(f"{job[0]} --colors {job[4]} {job[5]} rle={job[6]} [{job[3][0]}]",
                             repr(e))

        list(pool.map(run, jobs))

    for f in results.failures:
        print("FAIL", f)
    worst = ", ".join(f"{b}-bit {v:.2f}" for b, v in sorted(results.worst.items()))
    print(f"{results.checked} of {len(jobs)} exports correct; worst mean errors: {worst}")
    return 1 if results.failures else 0


if __name__ == "__main__":
    sys.exit(main())
