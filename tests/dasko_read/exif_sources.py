#!/usr/bin/python3
"""Writes the JPEG sources of the EXIF reader tests into OUTDIR.

Usage: exif_sources.py OUTDIR
  orient_N_rgb.jpg, orient_N_gray.jpg  (N = 1..8) a 37 x 131 letter F (odd sides, so a
      turn, a mirror and a transpose all differ; more rows than a band of the
      turning reader), EXIF orientation N, XResolution 100 and YResolution 200 per
      inch, a JFIF segment without a resolution
  res_inch_300.jpg     EXIF 300 per inch, JFIF without a resolution
  res_cm_100.jpg       EXIF 100 per centimetre
  res_no_unit.jpg      EXIF 300 with ResolutionUnit 1 (no absolute unit)
  res_unit_absent.jpg  EXIF 300, no ResolutionUnit tag (inches by the standard)
  res_x_only.jpg       EXIF XResolution 120 per inch, no YResolution
  res_jfif_150.jpg     JFIF 150 dpi and EXIF 300 per inch: JFIF's counts
"""
import os
import sys

from PIL import Image
from PIL.TiffImagePlugin import IFDRational

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "export"))
from export_common import letter_f  # noqa: E402

ORIENTATION, XRES, YRES, UNIT = 0x0112, 0x011A, 0x011B, 0x0128


def exif(**tags):
    e = Image.Exif()
    for tag, value in tags.items():
        e[{"orientation": ORIENTATION, "x": XRES, "y": YRES, "unit": UNIT}[tag]] = value
    return e.tobytes()


def main():
    out = sys.argv[1]
    f = Image.fromarray(letter_f(37, 131))
    for n in range(1, 9):
        e = exif(orientation=n, x=IFDRational(100, 1), y=IFDRational(200, 1), unit=2)
        f.save(os.path.join(out, f"orient_{n}_rgb.jpg"), quality=100, exif=e)
        f.convert("L").save(os.path.join(out, f"orient_{n}_gray.jpg"), quality=100, exif=e)
    r300 = IFDRational(300, 1)
    cases = {
        "res_inch_300.jpg": (exif(x=r300, y=r300, unit=2), None),
        "res_cm_100.jpg": (exif(x=IFDRational(100, 1), y=IFDRational(100, 1), unit=3), None),
        "res_no_unit.jpg": (exif(x=r300, y=r300, unit=1), None),
        "res_unit_absent.jpg": (exif(x=r300, y=r300), None),
        "res_x_only.jpg": (exif(x=IFDRational(120, 1), unit=2), None),
        "res_jfif_150.jpg": (exif(x=r300, y=r300, unit=2), (150, 150)),
    }
    for name, (e, dpi) in cases.items():
        kw = {"dpi": dpi} if dpi else {}
        f.save(os.path.join(out, name), quality=90, exif=e, **kw)


if __name__ == "__main__":
    main()
