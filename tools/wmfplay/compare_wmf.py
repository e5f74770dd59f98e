#!/usr/bin/python3
"""compare_wmf.py: renders metafiles with wmfplay and with the reference renderer
wmf2gd (Debian's libwmf-bin) at the same size, and reports per file the share of
pixels that agree.

    compare_wmf.py WMFPLAY CORPUS_DIR OUT_DIR [--width N] [--jobs N] [--align]
                   [--min PERCENT [--expect KNOWN_LIST]]

A pixel agrees when the other rendering has a colour within DIST (Euclidean RGB)
somewhere in its 3 x 3 neighbourhood, so edges and rounding of one pixel do not
count; the figure for a file is the smaller of the two directions. Each file is
rendered WIDTH pixels wide and as high as its window's aspect gives (both
renderers are asked for exactly that size). Files the reference cannot render are
listed as such. Files whose drawing records are mostly text are reported apart
(fonts differ between the two renderers). Prints one line per file and a summary
per folder; with --min, exits 1 when a non-text file the reference renders agrees
less than that and is not in the --expect list (the explained files); exits 77
(skipped) when the corpus folder is absent.
"""
import argparse
import os
import struct
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import numpy as np
from PIL import Image

DIST = 60.0
TEXT = {0x0521, 0x0A32}
DRAWING = TEXT | {0x0213, 0x0324, 0x0325, 0x0538, 0x041B, 0x0418, 0x061C, 0x0817, 0x081A,
                  0x0830, 0x041F, 0x0419, 0x0548, 0x061D, 0x0922, 0x0940, 0x0B23, 0x0B41,
                  0x0F43, 0x0D33, 0x012B, 0x0228, 0x0429}


def records(data):
    """(function, offset, words) of each record, stopping where the data ends."""
    at = 22 if data[:4] == b"\xd7\xcd\xc6\x9a" else 0
    if len(data) < at + 18:
        return
    at += struct.unpack_from("<H", data, at + 2)[0] * 2
    while at + 6 <= len(data):
        words, fn = struct.unpack_from("<IH", data, at)
        if words < 3 or fn == 0 or at + words * 2 > len(data):
            return
        yield fn, at, words
        at += words * 2


def aspect(data):
    """Height / width of the picture's window, or 0.75 when it is not known."""
    if data[:4] == b"\xd7\xcd\xc6\x9a" and len(data) >= 22:
        l, t, r, b = struct.unpack_from("<4h", data, 6)
        if r != l and b != t:
            return abs((b - t) / (r - l))
    for fn, at, _ in records(data):
        if fn == 0x020C:
            h, w = struct.unpack_from("<2h", data, at + 6)
            if w and h:
                return abs(h / w)
    return 0.75


def text_heavy(data):
    counts = [fn for fn, _, _ in records(data) if fn in DRAWING]
    texts = sum(1 for fn in counts if fn in TEXT)
    return bool(counts) and texts * 10 >= len(counts) * 3


def agreement(a, b):
    """Share of a's pixels that have a close colour in b's 3 x 3 neighbourhood."""
    a = a.astype(np.int32)
    b = b.astype(np.int32)
    h, w, _ = a.shape
    pad = np.pad(b, ((1, 1), (1, 1), (0, 0)), mode="edge")
    ok = np.zeros((h, w), dtype=bool)
    for dy in range(3):
        for dx in range(3):
            d = a - pad[dy:dy + h, dx:dx + w]
            ok |= (d * d).sum(axis=2) <= DIST * DIST
    return ok.mean()


def ink_box(img):
    """Bounds (top, bottom, left, right) of the pixels that are not white, or None."""
    ink = (img < 250).any(axis=2)
    rows, cols = np.where(ink.any(axis=1))[0], np.where(ink.any(axis=0))[0]
    if len(rows) == 0:
        return None
    return rows[0], rows[-1] + 1, cols[0], cols[-1] + 1


def aligned(a, b):
    """Both pictures cut to their drawn area, ours scaled (nearest) onto the reference's.

    The reference frames the bounding box of what the records draw, where GDI
    frames the metafile's own window; cutting both to what is drawn compares the
    drawing, not the framing."""
    ba, bb = ink_box(a), ink_box(b)
    if ba is None or bb is None:
        return a, b
    ca = a[ba[0]:ba[1], ba[2]:ba[3]]
    cb = b[bb[0]:bb[1], bb[2]:bb[3]]
    ca = np.asarray(Image.fromarray(ca).resize((cb.shape[1], cb.shape[0]), Image.NEAREST))
    return ca, cb


def compare(args, path):
    data = open(path, "rb").read()
    ratio = aspect(data)
    width = args.width
    height = max(16, min(4 * width, round(width * ratio)))
    base = os.path.join(args.out, os.path.basename(os.path.dirname(path)) + "__" +
                        os.path.basename(path)[:-4])
    ours, ref = base + ".ours.png", base + ".ref.png"
    heavy = text_heavy(data)
    try:
        r = subprocess.run([args.wmfplay, path, ours, str(width), str(height)],
                           capture_output=True, timeout=120)
        if r.returncode != 0:
            return path, "ours-failed", 0.0, heavy
    except subprocess.TimeoutExpired:
        return path, "ours-timeout", 0.0, heavy
    try:
        r = subprocess.run(["wmf2gd", "-t", "png", f"--maxwidth={width}", f"--maxheight={height}",
                            "--maxsize", "-o", ref, path], capture_output=True, timeout=120)
        if r.returncode != 0 or not os.path.exists(ref):
            return path, "ref-failed", 0.0, heavy
    except subprocess.TimeoutExpired:
        return path, "ref-timeout", 0.0, heavy
    a = np.asarray(Image.open(ours).convert("RGB"))
    b = np.asarray(Image.open(ref).convert("RGB"))
    if a.shape != b.shape:
        b = np.asarray(Image.open(ref).convert("RGB").resize((a.shape[1], a.shape[0])))
    if args.align:
        a, b = aligned(a, b)
    return path, "ok", 100.0 * min(agreement(a, b), agreement(b, a)), heavy


def main():
    p = argparse.ArgumentParser()
    p.add_argument("wmfplay")
    p.add_argument("corpus")
    p.add_argument("out")
    p.add_argument("--width", type=int, default=400)
    p.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    p.add_argument("--min", type=float, default=None)
    p.add_argument("--align", action="store_true",
                   help="compare the drawn areas, not the framing (see aligned())")
    p.add_argument("--expect", help="file of known below-target files: path<TAB>reason")
    args = p.parse_args()
    if not os.path.isdir(args.corpus):
        print(f"SKIP: no corpus at {args.corpus}")
        return 77
    os.makedirs(args.out, exist_ok=True)
    files = sorted(os.path.join(d, f) for d, _, fs in os.walk(args.corpus) for f in fs
                   if f.lower().endswith(".wmf"))
    with ThreadPoolExecutor(args.jobs) as pool:
        results = list(pool.map(lambda f: compare(args, f), files))
    folders = {}
    below = []
    for path, status, pct, heavy in results:
        folder = os.path.basename(os.path.dirname(path))
        kind = "text" if heavy else "art"
        print(f"{folder}/{os.path.basename(path)}\t{kind}\t{status}\t{pct:.1f}")
        s = folders.setdefault((folder, kind), [0, 0, 0, 0.0])
        s[0] += 1
        if status == "ok":
            s[1] += 1
            s[3] += pct
            if pct >= 95.0:
                s[2] += 1
            elif not heavy:
                below.append((path, pct))
    print("\nfolder\tkind\tfiles\trendered-by-reference\tat-least-95%\tmean%")
    for (folder, kind), (n, ok, good, total) in sorted(folders.items()):
        mean = total / ok if ok else 0.0
        print(f"{folder}\t{kind}\t{n}\t{ok}\t{good}\t{mean:.1f}")
    known = set()
    if args.expect:
        for line in open(args.expect):
            line = line.split("#")[0].strip()
            if line:
                known.add(line.split()[0])
    if args.min is not None:
        fresh = [(p, pct) for p, pct in below if pct < args.min and
                 os.path.relpath(p, args.corpus) not in known]
        for p, pct in fresh:
            print(f"BELOW TARGET, not explained: {os.path.relpath(p, args.corpus)} {pct:.1f}")
        if fresh:
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
