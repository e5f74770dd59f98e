#!/usr/bin/python3
"""`qorvu export` of JPEG files with EXIF metadata, end to end through both drivers.

- Orientation: the corpus's sharp_Landscape_1..8.jpg (the same photograph stored in
  each of the eight EXIF orientations) come out upright on the raster path and on
  the vector path (--vector): each export has Landscape_1's size, equals Pillow's
  own upright decoding of its source (ImageOps.exif_transpose) exactly, and is close
  to the export of Landscape_1: the mean absolute difference after removing each
  picture's mean colour stays below MAX_UPRIGHT_DIFFERENCE (measured 6.9 to 7.5; the
  files differ in encoding and in the number drawn on them, and Landscape_1 is
  about 13 levels brighter overall), while the picture mirrored or turned any other
  way that keeps its shape differs by more than MIN_WRONG_DIFFERENCE (measured 50 or
  more). With --no-auto-orient every export equals Pillow's decoding of the stored
  rows.
- Resolution: every corpus JPEG (outside corrupt/) whose resolution is only in EXIF
  (no JFIF segment, or one without a unit), as Pillow finds them, fitted by
  --resolution source --size 2x2 into the box its resolution gives (capped at 400).
- Damaged EXIF blocks (tests/data/jpeg/malformed): each exports with exit status 0,
  as the same picture would without the block.
"""
import argparse
import os
import shutil
import sys
import tempfile

import numpy as np
from PIL import Image, ImageOps

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from export_common import CORPUS, Qorvu, bmp_header, fit_to_box  # noqa: E402

MAX_UPRIGHT_DIFFERENCE = 15.0
MIN_WRONG_DIFFERENCE = 30.0
MALFORMED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "jpeg",
                         "malformed")
PATHS = [("raster", []), ("vector", ["--vector"])]

failures = []


def fail(case, why):
    failures.append(f"{case}: {why}")


def export(q, work, source, name, *options):
    """The exported BMP's RGB pixels and bytes, or None after recording the failure."""
    out = os.path.join(work, name + ".bmp")
    r = q.export(source, out, "--colors", "24", *options)
    if r.returncode != 0:
        fail(name, f"exit {r.returncode}: {r.stderr.decode(errors='replace').strip()}")
        return None, None
    data = open(out, "rb").read()
    with Image.open(out) as im:
        return np.asarray(im.convert("RGB")).astype(np.int32), data


def pillow(path, upright):
    with Image.open(path) as im:
        im = ImageOps.exif_transpose(im) if upright else im
        return np.asarray(im.convert("RGB")).astype(np.int32)


def centred_difference(a, b):
    return float(np.abs((a - a.mean(axis=(0, 1))) - (b - b.mean(axis=(0, 1)))).mean())


def check_orientation(q, work):
    folder = os.path.join(CORPUS, "odd", "jpeg")
    sources = [os.path.join(folder, f"sharp_Landscape_{n}.jpg") for n in range(1, 9)]
    portraits = [os.path.join(folder, f"sharp_Portrait_{n}.jpg") for n in range(1, 9)]
    sets = [sources] + ([portraits] if all(map(os.path.exists, portraits)) else [])
    for files in sets:
        for path_name, options in PATHS:
            first, _ = export(q, work, files[0], f"{path_name}_1", *options)
            if first is None:
                continue
            for n, src in enumerate(files, 1):
                case = f"{os.path.basename(src)} {path_name}"
                got, _ = export(q, work, src, f"{path_name}_{n}", *options)
                if got is None:
                    continue
                want = pillow(src, True)
                if got.shape != first.shape or got.shape != want.shape:
                    fail(case, f"size {got.shape[1]}x{got.shape[0]}, Landscape_1 "
                         f"{first.shape[1]}x{first.shape[0]}, upright {want.shape[1]}x"
                         f"{want.shape[0]}")
                    continue
                if not np.array_equal(got, want):
                    fail(case, f"differs from Pillow's upright picture in "
                         f"{int((got != want).sum())} channels")
                d = centred_difference(got, first)
                if d >= MAX_UPRIGHT_DIFFERENCE:
                    fail(case, f"differs from Landscape_1 by {d:.2f}")
                for wrong in (got[:, ::-1], got[::-1], got[::-1, ::-1]):
                    w = centred_difference(wrong, first)
                    if w <= MIN_WRONG_DIFFERENCE:
                        fail(case, f"a wrong turn differs from Landscape_1 by only {w:.2f}")
                print(f"{case}: {d:.2f} from the first")
                kept, _ = export(q, work, src, f"{path_name}_{n}_kept", *options,
                                 "--no-auto-orient")
                stored = pillow(src, False)
                if kept is not None and (kept.shape != stored.shape or
                                         not np.array_equal(kept, stored)):
                    fail(case + " --no-auto-orient", "not the stored rows")


def exif_only_resolution(path):
    """The EXIF resolution (x, y) per inch of a JPEG file that states one only there."""
    try:
        with Image.open(path) as im:
            if im.format != "JPEG" or im.info.get("jfif_unit", 0) != 0:
                return None
            exif = im.getexif()
            x, unit = exif.get(0x011A), exif.get(0x0128, 2)
            if x is None or float(x) <= 0 or unit not in (2, 3):
                return None
            y = exif.get(0x011B, x)
            scale = 1.0 if unit == 2 else 2.54
            return float(x) * scale, float(y if float(y) > 0 else x) * scale
    except Exception:
        return None


def check_resolution(q, work):
    found = []
    for folder in ("odd", "photos"):
        for root, _, files in os.walk(os.path.join(CORPUS, folder)):
            for f in sorted(files):
                res = exif_only_resolution(os.path.join(root, f))
                if res is not None:
                    found.append((os.path.join(root, f), res))
    if len(found) < 5:
        fail("EXIF resolution", f"only {len(found)} corpus files found")
    for i, (src, (x, _)) in enumerate(found):
        case = os.path.relpath(src, CORPUS)
        out = os.path.join(work, f"res_{i}.bmp")
        r = q.export(src, out, "--colors", "24", "--resolution", "source", "--size", "2x2")
        if r.returncode != 0:
            fail(case, f"exit {r.returncode}: {r.stderr.decode(errors='replace').strip()}")
            continue
        with Image.open(src) as im:
            sw, sh = ImageOps.exif_transpose(im).size
        dpi = min(400, int(x + 0.5))
        ew, eh = fit_to_box(2.0, 2.0, dpi, dpi, sw, sh)
        _, w, h, _, _, _ = bmp_header(open(out, "rb").read())
        if (w, h) != (ew, (eh + 1) & ~1):
            fail(case, f"{w}x{h}, expected {ew}x{(eh + 1) & ~1} at {dpi} dpi")
        print(f"{case}: {x:g} dpi from EXIF, {w}x{h}")


def check_damaged(q, work):
    files = sorted(f for f in os.listdir(MALFORMED) if f.endswith(".jpg"))
    if not files:
        fail("damaged EXIF", "no fixtures found in " + MALFORMED)
    for f in files:
        src = os.path.join(MALFORMED, f)
        want = pillow(src, True)  # Pillow too keeps the picture; its upright order
        size = f"{want.shape[1]}x{want.shape[0]}"  # most fixtures state no resolution
        for path_name, options in PATHS:
            got, _ = export(q, work, src, f"damaged_{f}_{path_name}", *options, "--pixels", size)
            if got is not None and (got.shape != want.shape or not np.array_equal(got, want)):
                fail(f + " " + path_name, "not the picture as Pillow reads it")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvu", required=True)
    ap.add_argument("--work", required=True)
    args = ap.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    work = tempfile.mkdtemp(prefix="exif-", dir=args.work)
    q = Qorvu(args.qorvu, work)

    check_damaged(q, work)
    if os.path.isdir(os.path.join(CORPUS, "odd", "jpeg")):
        check_orientation(q, work)
        check_resolution(q, work)
    else:
        print(f"corpus not found at {CORPUS}: damaged fixtures only")
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
