#!/usr/bin/python3
"""Metafiles that once took quadratic time, exported on both paths (the host sends
a .wmf file down the vector path; under another name the import filter finds the
metafile by its contents and plays it into a bitmap for the raster path).

- 200,000 pens created and never deleted: the export equals that of the same
  drawing without them (pens that are never selected draw nothing).
- 400 polygons of 32,767 points each, filled without an outline: the export
  succeeds, and the filled area is the union of the zigzags (checked against a
  file holding the first and last polygons only, which cover the same columns).

The files come from bench/heavy_wmf.py, written at test time. The time each export
takes is printed (bench/heavy_wmf.py time QORVU measures it on its own).

    heavy_metafiles.py --qorvu EXE --work DIR
"""
import argparse
import os
import shutil
import sys
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "export"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "bench"))
from export_common import Qorvu  # noqa: E402
import heavy_wmf  # noqa: E402

failures = []


def check(cond, what):
    print(("ok   " if cond else "FAIL ") + what)
    if not cond:
        failures.append(what)


def export_both(q, work, name, data):
    """The raster and the vector export of one metafile, as bytes (None on failure)."""
    out = {}
    for path, ext in (("raster", ".data"), ("vector", ".wmf")):
        src = os.path.join(work, name + ext)
        with open(src, "wb") as f:
            f.write(data)
        bmp = os.path.join(work, "%s-%s.bmp" % (name, path))
        start = time.monotonic()
        r = q.export(src, bmp, "--colors", "24", timeout=600)
        print("     %s on the %s path: %.2f s" % (name, path, time.monotonic() - start))
        out[path] = open(bmp, "rb").read() if r.returncode == 0 else None
        if r.returncode != 0:
            print(r.stderr.decode(errors="replace"))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvu", required=True)
    ap.add_argument("--work", required=True)
    a = ap.parse_args()
    shutil.rmtree(a.work, ignore_errors=True)
    os.makedirs(a.work)
    q = Qorvu(a.qorvu, a.work)

    many = export_both(q, a.work, "objects", heavy_wmf.objects(200000))
    none = export_both(q, a.work, "frame", heavy_wmf.objects(0))
    for path in ("raster", "vector"):
        check(many[path] is not None and many[path] == none[path],
              "200,000 unused pens change nothing on the %s path" % path)

    heavy = export_both(q, a.work, "polygons", heavy_wmf.polygons(400, 32767))
    # Polygon k zigzags between rows 100 + k % 7 and 900 - k % 5: polygons 0 .. 6
    # hold every top offset and 0 .. 4 every bottom one, so the first seven polygons
    # cover what all 400 do.
    seven = export_both(q, a.work, "seven", heavy_wmf.polygons(7, 32767))
    for path in ("raster", "vector"):
        check(heavy[path] is not None and heavy[path] == seven[path],
              "400 polygons of 32,767 points fill the union of their zigzags on the %s path"
              % path)

    shutil.rmtree(a.work, ignore_errors=True)
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
