#!/usr/bin/python3
"""The interoperability matrix of the BMP encoder.

Every file that bmp_interop_tool writes (four colour formats x both file types x
compression on and off x odd and even widths x real photographs and synthetic
pictures, through the band writer and the raster picture writer) is decoded by
Pillow, ImageMagick (convert) and netpbm (bmptopnm) and compared pixel by pixel
with what the tool meant to write: the palette and indices, or the 24-bit pixels.
All must agree exactly.

Photographs come from the corpus ($QORVU_CORPUS, else /work/shared/corpus),
downscaled to about 0.3 megapixels; one runs at full size. Without the corpus only
the synthetic pictures run (and the script says so).
"""
import argparse
import concurrent.futures
import io
import os
import subprocess
import sys

import numpy as np
from PIL import Image

PHOTOS = [
    "photos/png/skimage_coffee.png",
    "photos/png/jxl_cvo9xd_keong_macan_srgb8.png",
    "photos/jpeg/jxl_flower_q85_420.jpg",
]
FULL_SIZE_PHOTO = "photos/jpeg/sharp_2569067123_aca715a2ee_o.jpg"
TARGET_PIXELS = 300_000
FORMATS = [1, 4, 8, 24]

# Decoders that cannot read a layout at all: (decoder, layout) -> reason, layouts
# being win, os2, rle8, rle4. Files in such a layout are still decoded by the
# others; a decoder listed here that does read the file is compared like any other.
# None is listed: Pillow, ImageMagick and netpbm (Debian 12) all read the OS/2 1.x
# layout and both RLE forms, and every file is compared by all three.
CANNOT_READ = {}


def synthetic_f(width, height):
    """A red letter F on blue, with a green dot at the top left: flips, mirror
    images and red/blue swaps all change it."""
    a = np.zeros((height, width, 3), np.uint8)
    a[:, :] = (0, 0, 255)
    x0, x1 = width // 4, width // 4 + max(2, width // 8)
    a[height // 6: height - height // 6, x0:x1] = (255, 0, 0)
    a[height // 6: height // 6 + max(2, height // 8), x0: width - width // 5] = (255, 0, 0)
    mid = height // 2
    a[mid: mid + max(2, height // 10), x0: width - width // 3] = (255, 0, 0)
    a[1:3, 1:3] = (0, 255, 0)
    return Image.fromarray(a, "RGB")


def synthetic_runs(width, height):
    """Long runs: bands of one colour wider than the longest RLE run (254 / 252
    pixels), single different pixels, and a run that ends at the row's end."""
    a = np.zeros((height, width, 3), np.uint8)
    colours = [(200, 30, 30), (20, 160, 40), (250, 250, 250), (10, 10, 120)]
    for y in range(height):
        a[y, :] = colours[(y // 5) % len(colours)]
        if y % 7 == 3:
            a[y, 300: 302] = (0, 0, 0)
        if y % 11 == 5:
            a[y, width - 1] = (255, 255, 0)
    return Image.fromarray(a, "RGB")


def downscale(im):
    w, h = im.size
    if w * h <= TARGET_PIXELS:
        return im
    f = (TARGET_PIXELS / (w * h)) ** 0.5
    return im.resize((max(2, int(w * f)), max(2, int(h * f))), Image.BILINEAR)


def pictures(corpus, full_size):
    """(name, PIL image) pairs, each in an even and an odd width."""
    base = [("f", synthetic_f(48, 33)), ("runs", synthetic_runs(602, 40))]
    if corpus:
        for rel in PHOTOS:
            path = os.path.join(corpus, rel)
            im = Image.open(path).convert("RGB")
            base.append((os.path.splitext(os.path.basename(rel))[0], downscale(im)))
    out = []
    for name, im in base:
        w, h = im.size
        even = w - (w % 2)
        out.append((f"{name}_w{even}", im.crop((0, 0, even, h))))
        out.append((f"{name}_w{even - 1}", im.crop((0, 0, even - 1, h))))
    if corpus and full_size:
        im = Image.open(os.path.join(corpus, FULL_SIZE_PHOTO)).convert("RGB")
        out.append((f"full_{im.size[0]}x{im.size[1]}", im))
    return out


def read_dump(path):
    with open(path, "rb") as f:
        head = f.readline().split()
        bits, width, height, count = (int(v) for v in head[1:5])
        palette = np.frombuffer(f.read(3 * count), np.uint8).reshape(count, 3)
        if bits == 24:
            rgb = np.frombuffer(f.read(), np.uint8).reshape(height, width, 3)
            return bits, rgb, None, palette
        idx = np.frombuffer(f.read(), np.uint8).reshape(height, width)
        return bits, palette[idx], idx, palette


def pnm_to_rgb(data):
    return np.array(Image.open(io.BytesIO(data)).convert("RGB"))


def decode(decoder, path):
    """The decoded RGB pixels (and, from Pillow, the indices and palette)."""
    if decoder == "pillow":
        with Image.open(path) as im:
            im.load()
            idx = np.array(im) if im.mode == "P" else None
            pal = im.getpalette() if im.mode == "P" else None
            return np.array(im.convert("RGB")), idx, pal
    if decoder == "imagemagick":
        # -depth 8: a 16-colour file would otherwise come out at 4 bits per sample.
        cmd = ["convert", path, "-depth", "8", "ppm:-"]
    else:
        cmd = ["bmptopnm", path]
    r = subprocess.run(cmd, capture_output=True, timeout=300)
    if r.returncode != 0 or not r.stdout:
        raise RuntimeError(r.stderr.decode(errors="replace").strip()[:200])
    return pnm_to_rgb(r.stdout), None, None


def compare(rgb, want, what):
    if rgb.shape != want.shape:
        return f"{what}: size {rgb.shape[1]}x{rgb.shape[0]}, meant {want.shape[1]}x{want.shape[0]}"
    diff = np.any(rgb != want, axis=2)
    if diff.any():
        y, x = np.argwhere(diff)[0]
        return (f"{what}: {int(diff.sum())} pixels differ, first at x={x} y={y} (from the top): "
                f"{tuple(rgb[y, x])} instead of {tuple(want[y, x])}")
    return None


def run_case(tool, work, ppm, name, bits, os2, rle, path):
    layout = ("os2" if os2 else "win") + ("_rle" if rle else "")
    stem = f"{name}_{bits}_{layout}_{path}"
    bmp = os.path.join(work, stem + ".bmp")
    dump = os.path.join(work, stem + ".dump")
    cmd = [tool, ppm, bmp, dump, "--bits", str(bits), "--path", path]
    cmd += ["--os2"] if os2 else []
    cmd += ["--rle"] if rle else []
    cmd += ["--band-rows", "7"] if path == "band" else []
    r = subprocess.run(cmd, capture_output=True, timeout=300)
    if r.returncode != 0:
        return stem, [f"tool failed: {r.stderr.decode(errors='replace').strip()}"], []
    _, want, idx, palette = read_dump(dump)
    kind = layout
    if rle and not os2 and bits in (4, 8):
        kind = f"rle{bits}"
    failures, skipped = [], []
    for decoder in ("pillow", "imagemagick", "netpbm"):
        reason = CANNOT_READ.get((decoder, kind))
        try:
            rgb, got_idx, got_pal = decode(decoder, bmp)
        except Exception as e:  # a decoder that refuses the file
            if reason:
                skipped.append(f"{decoder} cannot read {kind} ({reason})")
            else:
                failures.append(f"{decoder} refused the file: {e}")
            continue
        problem = compare(rgb, want, decoder)
        if problem is None and got_idx is not None and idx is not None:
            if not np.array_equal(got_idx, idx):
                problem = f"{decoder}: indices differ"
            elif list(np.array(got_pal[: palette.size], np.uint8)) != list(palette.reshape(-1)):
                problem = f"{decoder}: palette differs"
        if problem:
            failures.append(problem)
    os.remove(bmp)
    os.remove(dump)
    return stem, failures, skipped


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--tool", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--no-full-size", action="store_true")
    ap.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1))
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)

    corpus = os.environ.get("QORVU_CORPUS") or "/work/shared/corpus"
    if not os.path.isfile(os.path.join(corpus, "MANIFEST.txt")):
        print(f"corpus not found at {corpus}: photographs skipped, synthetic pictures only")
        corpus = None

    cases = []
    for name, im in pictures(corpus, not args.no_full_size):
        ppm = os.path.join(args.work, name + ".ppm")
        im.save(ppm)
        full = name.startswith("full_")
        for bits in FORMATS:
            for os2 in (False, True):
                for rle in (False, True):
                    for path in ("band", "raster"):
                        # The full-size photograph runs once per format and path.
                        if full and (os2 or rle != (bits in (4, 8))):
                            continue
                        cases.append((args.tool, args.work, ppm, name, bits, os2, rle, path))

    failed, skipped = 0, set()
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for stem, failures, skips in pool.map(lambda c: run_case(*c), cases):
            skipped.update(skips)
            if failures:
                failed += 1
                print(f"FAIL {stem}")
                for f in failures:
                    print(f"    {f}")
    for s in sorted(skipped):
        print(f"note: {s}")
    print(f"{len(cases)} files, {len(cases) - failed} decoded exactly by every decoder that "
          f"reads their layout, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
