#!/usr/bin/python3
"""The memory budget of an export (--memory-limit).

- Every reader refuses a picture whose decoding needs more than the budget, before
  it allocates it: exit 1, "export failed (6011)", no output file.
- A JPEG over the budget is decoded with the decoder's own scaling when the scaled
  picture still covers the output: the export equals the export of the same JPEG
  decoded at that scale by Pillow (libjpeg's draft mode) and written as a PPM. When
  the output is not much smaller than the source, or its size is the source's, it
  is refused instead.
- Within the budget nothing is scaled: the export equals that of the whole decode.
- A metafile played into a bitmap for the raster path is refused the same way.
- --memory-limit takes bytes, K, M or G, at least 1M; anything else is a usage error.
"""
import argparse
import os
import shutil
import sys
import tempfile

import numpy as np
from PIL import Image

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from big_sources import write_deflate_tiff, write_png, write_progressive_jpeg  # noqa: E402
from export_common import Qorvu, letter_f  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))
import heavy_wmf  # noqa: E402

failures = []


def check(cond, what):
    print(("ok   " if cond else "FAIL ") + what)
    if not cond:
        failures.append(what)


def refused(q, work, source, *options):
    out = os.path.join(work, "refused.bmp")
    if os.path.exists(out):
        os.remove(out)
    r = q.export(source, out, *options)
    err = r.stderr.decode(errors="replace")
    return (r.returncode == 1 and "export failed (6011)" in err and "memory" in err and
            not os.path.exists(out)), err.strip()


def exported(q, work, source, name, *options):
    out = os.path.join(work, name)
    r = q.export(source, out, *options)
    if r.returncode != 0:
        print(r.stderr.decode(errors="replace"))
        return None
    return open(out, "rb").read()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvu", required=True)
    ap.add_argument("--work", required=True)
    a = ap.parse_args()
    shutil.rmtree(a.work, ignore_errors=True)
    os.makedirs(a.work)
    work = tempfile.mkdtemp(dir=a.work)
    q = Qorvu(a.qorvu, work)

    # Refusals: 1024 x 1024 pictures (1 MiB of indices or 3 MiB of colours decoded,
    # and a reader's own buffers) of every reader under 1 MiB.
    f = letter_f(1024, 1024)
    sources = {
        "png": lambda p: write_png(p, 1024, 1024),
        "tif": lambda p: write_deflate_tiff(p, 1024, 1024),
        "jpg": lambda p: Image.fromarray(f).save(p, quality=90),
        "gif": lambda p: Image.fromarray(f).convert("P").save(p),
        "bmp": lambda p: Image.fromarray(f).save(p),
        "ppm": lambda p: Image.fromarray(f).save(p),
        "webp": lambda p: Image.fromarray(f).save(p, lossless=True),
    }
    for ext, make in sources.items():
        path = os.path.join(work, "big." + ext)
        make(path)
        # the source's own size: the JPEG may not be scaled either
        ok, err = refused(q, work, path, "--memory-limit", "1M", "--size", "source",
                          "--resolution", "source")
        check(ok, "%s over the budget is refused with 6011 (%s)" % (ext, err))
        check(exported(q, work, path, "fits.bmp", "--memory-limit", "16M", "--pixels",
                       "64x64") is not None, "%s within a larger budget exports" % ext)

    # A one-inch metafile on the raster path (a name the host does not send down the
    # vector path) played at 3000 pixels per inch: three copies of 27 MB.
    wmf = os.path.join(work, "inch.data")
    with open(wmf, "wb") as out:
        out.write(heavy_wmf.objects(0))
    ok, err = refused(q, work, wmf, "--memory-limit", "64M", "--resolution", "3000")
    check(ok, "a metafile played into a bitmap over the budget is refused (%s)" % err)
    check(exported(q, work, wmf, "inch.bmp", "--memory-limit", "128M", "--resolution", "3000")
          is not None, "the same metafile within a larger budget exports")

    # A progressive JPEG: 1600 x 1600 decodes to 7.3 MiB and keeps 7.3 MiB of
    # coefficients; at 1/2 it needs 9.2 MiB, at 1/4 7.8 MiB.
    jpg = os.path.join(work, "progressive.jpg")
    write_progressive_jpeg(jpg, 1600, 1600)
    opts = ("--pixels", "200x200", "--colors", "24")

    def reference(scale):
        im = Image.open(jpg)
        im.draft("RGB", (1600 // scale, 1600 // scale))
        ppm = os.path.join(work, "draft%d.ppm" % scale)
        im.convert("RGB").save(ppm)
        check(Image.open(ppm).size == (1600 // scale, 1600 // scale),
              "Pillow decodes at 1/%d" % scale)
        return exported(q, work, ppm, "draft%d.bmp" % scale, *opts)

    whole = reference(1)
    got = exported(q, work, jpg, "default.bmp", *opts)
    check(got is not None and got == whole,
          "within the default budget the JPEG is decoded whole (same bytes)")
    got = exported(q, work, jpg, "scaled2.bmp", "--memory-limit", "10M", *opts)
    check(got is not None and got == reference(2),
          "over 10M the JPEG is decoded at 1/2, as libjpeg scales it")
    got = exported(q, work, jpg, "scaled4.bmp", "--memory-limit", "8M", *opts)
    check(got is not None and got == reference(4), "over 8M at 1/4")
    check(got != whole, "a scaled decode does change the bytes (why it is a last resort)")
    ok, err = refused(q, work, jpg, "--memory-limit", "10M", "--pixels", "1000x1000")
    check(ok, "an output larger than the scaled picture is refused (%s)" % err)
    ok, err = refused(q, work, jpg, "--memory-limit", "7M", *opts)
    check(ok, "coefficients alone over the budget are refused (%s)" % err)

    for bad in ("0", "12X", "100", "1.5G", "", "99999999999G"):
        r = q.export(jpg, os.path.join(work, "usage.bmp"), "--memory-limit", bad)
        check(r.returncode == 2 and b"--memory-limit" in r.stderr,
              "--memory-limit %r is a usage error" % bad)

    shutil.rmtree(a.work, ignore_errors=True)
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
