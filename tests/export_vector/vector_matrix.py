#!/usr/bin/python3
"""Metafile exports on the vector path, end to end through `qorvu export`.

Each chosen clip-art metafile (and tests/data/wmf/shapes.wmf) is exported at every
colour format and both file types into a 400 x 300 box, and once at 300 dpi at its
own size. Every BMP is decoded by Pillow, ImageMagick and netpbm, which must agree
exactly. Then:
- the 24-bit file equals wmfplay's playback of the same metafile at the same pixel
  size, pixel for pixel (both map the metafile's window onto the whole bitmap with
  the anisotropic mapping, on a white background);
- a 16- or 256-colour file holds, at each pixel, the palette entry nearest to the
  24-bit file's pixel (squared RGB distance, the lowest index on a tie), and the
  OS/2 and Windows 3 files hold the same pixels;
- every palette file (2, 16, 256 colours) is the same, byte for byte, when the
  export runs again.

    vector_matrix.py --qorvu EXE --wmfplay EXE --data DIR --work DIR

Exits 77 (skipped) when the corpus folder of metafiles is absent.
"""
import argparse
import os
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "export"))
from export_common import CORPUS, DECODERS, Qorvu, bmp_header, bmp_indices  # noqa: E402

# One or two per folder of the corpus, each drawing much more than a blank page:
# polygons, gradients of many colours, text, bitmaps, arcs and pies.
CHOSEN = [
    "congduan_WmfEmfViewer/test_files__media__image134.wmf",
    "hughbe_MetafileReader/libreoffice__libreoffice_dbggfx0.wmf",
    "hughbe_MetafileReader/aspose-imaging__File.wmf",
    "libreoffice/odk__examples__basic__forms_and_controls__burger.wmf",
    "libreoffice/odk__examples__basic__forms_and_controls__chicken.wmf",
    "libwmf/examples__sample.wmf",
    "pillow/Tests__images__drawing.wmf",
    "wmfjs/docs__assets__wmf__drawing__pie.wmf",
]
COLORS = ["2", "16", "256", "24"]
KINDS = ["--win3", "--os2"]
BOX = ["--pixels", "400x300"]


def decoded_alike(path):
    """The RGB pixels all three decoders agree on; raises with the disagreement."""
    first = None
    for name, decode in DECODERS:
        rgb = decode(path)
        if first is None:
            first = (name, rgb)
        elif rgb.shape != first[1].shape or not np.array_equal(rgb, first[1]):
            n = int((rgb != first[1]).any(2).sum()) if rgb.shape == first[1].shape else -1
            raise AssertionError(f"{name} and {first[0]} disagree ({n} pixels, shapes "
                                 f"{rgb.shape} {first[1].shape})")
    return first[1]


def nearest_indices(rgb, palette):
    """Per pixel, the lowest index of the palette entries nearest in squared RGB."""
    pal = np.array(palette, np.int64)
    colours, inverse = np.unique(rgb.reshape(-1, 3).astype(np.int64), axis=0,
                                 return_inverse=True)
    d = ((colours[:, None, :] - pal[None, :, :]) ** 2).sum(2)
    return d.argmin(1)[inverse.reshape(-1)].reshape(rgb.shape[:2])  # argmin: first minimum


def play_direct(wmfplay, wmf, width, height, png):
    r = subprocess.run([wmfplay, wmf, png, str(width), str(height)], capture_output=True,
                       timeout=120)
    if r.returncode != 0:
        raise AssertionError(f"wmfplay failed: {r.stderr.decode(errors='replace')}")
    return np.asarray(Image.open(png).convert("RGB"))


def first_difference(a, b):
    if a.shape != b.shape:
        return f"{a.shape[1]}x{a.shape[0]} pixels against {b.shape[1]}x{b.shape[0]}"
    bad = np.argwhere((a != b).any(2))
    y, x = bad[0]
    return f"{len(bad)} pixels differ, first at {x},{y}: {tuple(a[y, x])} != {tuple(b[y, x])}"


def check_file(q, wmfplay, wmf, folder):
    """All checks of one metafile; returns a list of failure texts."""
    problems = []
    os.makedirs(folder)
    outs = {}

    def export(tag, options):
        out = os.path.join(folder, tag + ".bmp")
        r = q.export(wmf, out, *options)
        if r.returncode != 0 or not os.path.exists(out):
            problems.append(f"{tag}: status {r.returncode} "
                            f"[{r.stderr.decode(errors='replace').strip()}]")
            return None
        return out

    for kind in KINDS:
        for colors in COLORS:
            tag = f"{colors}{kind}"
            outs[tag] = export(tag, ["--colors", colors, kind, *BOX])
            if outs[tag] is None:
                continue
            with open(outs[tag], "rb") as f:
                got_kind, w, h, bits, _, _ = bmp_header(f.read())
            want_bits = {"2": 1, "16": 4, "256": 8, "24": 24}[colors]
            if (got_kind, bits) != (kind[2:], want_bits) or max(w, h) == 0 or \
                    not (w == 400 or abs(h) == 300):
                problems.append(f"{tag}: a {got_kind} file of {w}x{h} at {bits} bits")
    outs["300dpi"] = export("300dpi", ["--colors", "24", "--win3", "--size", "source",
                                       "--resolution", "300"])
    pixels = {}
    for tag, out in outs.items():
        if out is None:
            continue
        try:
            pixels[tag] = decoded_alike(out)
        except (AssertionError, subprocess.SubprocessError) as e:
            problems.append(f"{tag}: {e}")
    for tag in ("24--win3", "300dpi"):
        if tag not in pixels:
            continue
        h, w = pixels[tag].shape[:2]
        direct = play_direct(wmfplay, wmf, w, h, os.path.join(folder, tag + "-direct.png"))
        if not np.array_equal(pixels[tag], direct):
            problems.append(f"{tag} {w}x{h} against the direct playback: "
                            f"{first_difference(pixels[tag], direct)}")
    if pixels.get("24--os2") is not None and pixels.get("24--win3") is not None and \
            not np.array_equal(pixels["24--os2"], pixels["24--win3"]):
        problems.append("24 bits: the OS/2 and Windows 3 files differ")
    true_colour = pixels.get("24--win3")
    for kind in KINDS:
        for colors in ("16", "256"):
            tag = f"{colors}{kind}"
            if outs.get(tag) is None or true_colour is None:
                continue
            with open(outs[tag], "rb") as f:
                _, w, h, bits, _, palette = bmp_header(f.read())
            got = bmp_indices(outs[tag])
            if got.shape != true_colour.shape[:2]:
                problems.append(f"{tag}: {got.shape} pixels, the 24-bit file has "
                                f"{true_colour.shape[:2]}")
                continue
            want = nearest_indices(true_colour, palette)
            if not np.array_equal(got, want):
                bad = np.argwhere(got != want)
                y, x = bad[0]
                problems.append(f"{tag}: {len(bad)} pixels are not the nearest entry; first "
                                f"at {x},{y}: index {got[y, x]} {palette[got[y, x]]} for "
                                f"{tuple(true_colour[y, x])}, nearest {want[y, x]} "
                                f"{palette[want[y, x]]}")
    for kind in KINDS:
        for colors in ("2", "16", "256"):
            tag = f"{colors}{kind}"
            if outs.get(tag) is None:
                continue
            again = export(tag + "-again", ["--colors", colors, kind, *BOX])
            if again is None:
                continue
            with open(outs[tag], "rb") as a, open(again, "rb") as b:
                if a.read() != b.read():
                    problems.append(f"{tag}: a second export gives different bytes")
    for colors in ("2", "16", "256"):
        a, b = pixels.get(f"{colors}--win3"), pixels.get(f"{colors}--os2")
        if a is not None and b is not None and not np.array_equal(a, b):
            problems.append(f"{colors} colours: the OS/2 and Windows 3 files differ")
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvu", required=True)
    ap.add_argument("--wmfplay", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--work", required=True)
    args = ap.parse_args()
    corpus = os.path.join(CORPUS, "wmf")
    if not os.path.isdir(corpus):
        print(f"skipped: no metafile corpus at {corpus}")
        return 77
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    q = Qorvu(args.qorvu, args.work)
    files = [os.path.join(corpus, f) for f in CHOSEN if os.path.exists(os.path.join(corpus, f))]
    missing = len(CHOSEN) - len(files)
    if missing:
        print(f"note: {missing} of the chosen corpus files are absent")
    files.append(os.path.join(args.data, "wmf", "shapes.wmf"))
    with ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 2)) as pool:
        results = list(pool.map(
            lambda i: check_file(q, args.wmfplay, files[i], os.path.join(args.work, str(i))),
            range(len(files))))
    failed = 0
    for wmf, problems in zip(files, results):
        print(f"{'ok  ' if not problems else 'FAIL'} {os.path.basename(wmf)}")
        for p in problems:
            print(f"     {p}")
        failed += bool(problems)
    print(f"{len(files) - failed} of {len(files)} metafiles pass")
    if failed == 0:
        shutil.rmtree(args.work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
