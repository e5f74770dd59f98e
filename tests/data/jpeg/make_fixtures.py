#!/usr/bin/python3
"""Writes the EXIF JPEG fixtures: orientation_6.jpg and the damaged ones of
malformed/ (run from this folder; the files are committed, so this runs only when a
fixture is added or changed).

  orientation_6.jpg  the picture below with a sound EXIF block: orientation 6 (turn
                     clockwise to display), 300 pixels per inch

Every fixture is the same 24 x 16 picture (a red F on blue, quality 95, a JFIF
segment without a resolution) with one APP1 EXIF segment placed after the JFIF
segment. A reader must read every one of them as if the EXIF segment were absent
(apart from the facts it can still trust) and never fail because of it.

  exif_truncated.jpg            the segment ends inside the first directory entry
  exif_ifd_past_end.jpg         the first directory's offset points past the block
  exif_entry_count_huge.jpg     the directory claims 65535 entries, holds 3
  exif_not_tiff.jpg             "Exif\\0\\0" followed by no TIFF header at all
  exif_orientation_9.jpg        a sound block whose orientation is 9 (out of range)
  exif_resolution_zero_denominator.jpg  XResolution 300/0, ResolutionUnit inches
"""
import io
import struct

import numpy as np
from PIL import Image

SHORT, LONG, RATIONAL = 3, 4, 5


def picture():
    a = np.zeros((16, 24, 3), np.uint8)
    a[:, :] = (0, 0, 255)
    a[2:14, 5:8] = (255, 0, 0)
    a[2:5, 5:19] = (255, 0, 0)
    a[7:9, 5:15] = (255, 0, 0)
    buf = io.BytesIO()
    Image.fromarray(a).save(buf, "JPEG", quality=95)
    return buf.getvalue()


def tiff(entries, ifd_offset=8, count=None):
    """A little-endian TIFF block with one directory. entries: (tag, type, values);
    rationals are (numerator, denominator) pairs kept after the directory."""
    n = len(entries)
    data_at = ifd_offset + 2 + 12 * n + 4
    body, extra = b"", b""
    for tag, kind, values in entries:
        if kind == RATIONAL:
            value = struct.pack("<I", data_at + len(extra))
            extra += b"".join(struct.pack("<II", *q) for q in values)
            body += struct.pack("<HHI", tag, kind, len(values)) + value
        else:
            fmt = "<H" if kind == SHORT else "<I"
            raw = b"".join(struct.pack(fmt, v) for v in values).ljust(4, b"\0")
            body += struct.pack("<HHI", tag, kind, len(values)) + raw
    head = b"II*\0" + struct.pack("<I", ifd_offset)
    return head + struct.pack("<H", n if count is None else count) + body + b"\0\0\0\0" + extra


def with_exif(jpeg, block, cut=None):
    """jpeg with an APP1 segment holding b"Exif\\0\\0" + block (cut to `cut` bytes of
    block) after its JFIF segment."""
    payload = b"Exif\0\0" + (block if cut is None else block[:cut])
    assert jpeg[2:4] == b"\xff\xe0"
    jfif_end = 4 + struct.unpack(">H", jpeg[4:6])[0]
    app1 = b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload
    return jpeg[:jfif_end] + app1 + jpeg[jfif_end:]


def main():
    jpeg = picture()
    sound = [(0x0112, SHORT, [6]), (0x011A, RATIONAL, [(300, 1)]),
             (0x011B, RATIONAL, [(300, 1)]), (0x0128, SHORT, [2])]
    fixtures = {
        "exif_truncated.jpg": with_exif(jpeg, tiff(sound), cut=8 + 2 + 6),
        "exif_ifd_past_end.jpg": with_exif(jpeg, tiff(sound, ifd_offset=60000)[:8] + b"\0" * 16),
        "exif_entry_count_huge.jpg": with_exif(jpeg, tiff(sound[:3], count=0xFFFF)),
        "exif_not_tiff.jpg": with_exif(jpeg, b"\x12\x34garbage, not a TIFF header"),
        "exif_orientation_9.jpg": with_exif(jpeg, tiff([(0x0112, SHORT, [9])])),
        "exif_resolution_zero_denominator.jpg": with_exif(
            jpeg, tiff([(0x011A, RATIONAL, [(300, 0)]), (0x011B, RATIONAL, [(300, 0)]),
                        (0x0128, SHORT, [2])])),
    }
    for name, data in fixtures.items():
        with open("malformed/" + name, "wb") as f:
            f.write(data)
    with open("orientation_6.jpg", "wb") as f:
        f.write(with_exif(jpeg, tiff(sound)))


if __name__ == "__main__":
    main()
