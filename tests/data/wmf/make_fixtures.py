#!/usr/bin/python3
"""make_fixtures.py: writes the project's own small metafiles into this folder.

    make_fixtures.py [OUT_DIR]

shapes.wmf is a well-formed placeable metafile with one of each common shape;
the malformed/ files each provoke one fault named by the file name (see README).
The files are committed; run this only to change them, in a commit of its own.
"""
import os
import struct
import sys


def rec(fn, *words, raw=b""):
    body = b"".join(struct.pack("<h" if w < 0 else "<H", w) for w in words) + raw
    if len(body) % 2:
        body += b"\0"
    return struct.pack("<IH", 3 + len(body) // 2, fn) + body


def metafile(records, objects=8, placeable=None, header_words=9, eof=True):
    body = b"".join(records) + (rec(0x0000) if eof else b"")
    size = (18 + len(body)) // 2
    maxrec = max([struct.unpack_from("<I", r)[0] for r in records] + [3])
    head = struct.pack("<HHHIHIH", 1, header_words, 0x300, size, objects, maxrec, 0)
    out = head + body
    if placeable:
        l, t, r, b, inch = placeable
        p = struct.pack("<IH4hHI", 0x9AC6CDD7, 0, l, t, r, b, inch, 0)
        checksum = 0
        for (w,) in struct.iter_unpack("<H", p):
            checksum ^= w
        out = p + struct.pack("<H", checksum) + out
    return out


def colour(r, g, b):
    v = r | g << 8 | b << 16
    return v & 0xFFFF, v >> 16


def pen(style, width, r, g, b):
    return rec(0x02FA, style, width, 0, *colour(r, g, b))


def brush(style, r, g, b, hatch=0):
    return rec(0x02FC, style, *colour(r, g, b), hatch)


def points(pts):
    return [c for p in pts for c in p]


def shapes():
    return metafile([
        rec(0x020B, 0, 0),            # window origin
        rec(0x020C, 100, 200),        # window extent 200 x 100
        pen(0, 3, 0, 0, 128), rec(0x012D, 0),
        brush(0, 255, 200, 0), rec(0x012D, 1),
        rec(0x041B, 45, 60, 5, 5),                   # rectangle
        rec(0x0418, 95, 120, 55, 10),                # ellipse
        rec(0x0324, 4, *points([(130, 10), (190, 30), (150, 90), (135, 50)])),  # polygon
        brush(2, 0, 128, 0, 5), rec(0x012D, 2), rec(0x01F0, 1),   # hatched in slot 2; slot 1 freed
        rec(0x081A, 5, 110, 45, 180, 95, 195, 55, 125),           # pie
        rec(0x061C, 20, 20, 95, 100, 60, 70),                     # round rectangle
        pen(2, 1, 200, 0, 0), rec(0x012D, 1), rec(0x01F0, 0),     # dotted pen in slot 1
        rec(0x0214, 98, 2), rec(0x0213, 98, 198),                 # move, line
        rec(0x0325, 3, *points([(70, 10), (100, 40), (125, 10)])),  # polyline
        rec(0x0817, 50, 195, 50, 130, 95, 195, 5, 130),           # arc
    ], objects=3, placeable=(0, 0, 200, 100, 1440))


def header_only(records, **kw):
    return metafile(records, **kw)


MALFORMED = {
    # A record claiming 0 words in the middle: playback stops there.
    "record_size_zero.wmf": lambda: metafile([
        rec(0x020C, 10, 10), rec(0x041B, 8, 8, 2, 2), brush(0, 0, 0, 0), rec(0x012D, 0),
        rec(0x041B, 8, 8, 2, 2)]),
    # The last record runs past the end of the data.
    "record_past_end.wmf": lambda: metafile([
        rec(0x020C, 10, 10), brush(0, 0, 0, 0), rec(0x012D, 0), rec(0x041B, 8, 8, 2, 2),
        struct.pack("<IH", 5000, 0x0324) + b"\1\0"], eof=False),
    # The header claims 65535 objects; the records create many and select far slots.
    "huge_object_table.wmf": lambda: metafile(
        [rec(0x020C, 10, 10)] + [brush(0, 255, 0, 0) for _ in range(2000)] +
        [rec(0x012D, 65534), rec(0x01F0, 65534),
                                                       rec(0x012D, 1999), rec(0x041B, 8, 8, 2, 2)],
        objects=65535),
    # Point counts far beyond the points present.
    "polygon_count_huge.wmf": lambda: metafile([
        rec(0x020C, 10, 10),
        rec(0x0324, 32767, 1, 1, 8, 1, 8, 8),
        rec(0x0538, 3, 30000, 30000, 30000, 1, 1, 5, 5),
        rec(0x0325, 0xFFFF, 0, 0, 9, 9)]),
    # Coordinates at the 16-bit limits with a window of extent 1.
    "coords_16bit_limits.wmf": lambda: metafile([
        rec(0x0103, 8), rec(0x020B, 0, 0), rec(0x020C, 1, 1),
        rec(0x041B, 32767, 32767, -32768, -32768),
        rec(0x0418, 32767, 32767, -32768, -32768),
        rec(0x0214, -32768, -32768), rec(0x0213, 32767, 32767),
        rec(0x081A, 0, 32767, -32768, 0, 32767, 32767, -32768, -32768)]),
    # A window extent of 0 on both axes.
    "window_extent_zero.wmf": lambda: metafile([
        rec(0x0103, 8), rec(0x020C, 0, 0), rec(0x020E, 0, 0), rec(0x041B, 8, 8, 2, 2)]),
    # A font whose face does not exist, and text with a count beyond the record.
    "font_missing.wmf": lambda: metafile([
        rec(0x02FB, -12, 0, 0, 0, 400, 0, 0, 0, 0, raw=b"NoSuchFaceAtAll\0" + b"\0" * 16),
        rec(0x012D, 0), rec(0x0521, 3, raw=b"abc\0" + struct.pack("<hh", 5, 5)),
        rec(0x0A32, 5, 5, 5000, 0, raw=b"overrun")]),
    # DIB headers that claim far more pixels than the record holds.
    "dib_header_lies.wmf": lambda: metafile([
        rec(0x0F43, 0x0020, 0x00CC, 0, 30000, 30000, 0, 0, 10, 10, 0, 0,
            raw=struct.pack("<IiiHHIIiiII", 40, 30000, 30000, 1, 24, 0, 0, 0, 0, 0, 0) + b"\0" * 64),
        rec(0x0B41, 0x0020, 0x00CC, 2, 2, 0, 0, 10, 10, 0, 0,
            raw=struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 8, 1, 100000, 0, 0, 300, 0) + b"\0" * 40),
        rec(0x0142, 5, 0, raw=struct.pack("<IiiHHIIiiII", 40, 8, -8, 1, 1, 0, 0, 0, 0, 0, 0))]),
    # A metafile header with a wrong header size.
    "bad_header.wmf": lambda: metafile([rec(0x041B, 8, 8, 2, 2)], header_words=5),
    # A region record whose scan count runs past the record.
    "region_scans_lie.wmf": lambda: metafile([
        rec(0x06FF, 0, 6, 0, 0, 0, 9999, 9999, 0, 0, 10, 10, 4, 0, 5, 0, 5),
        rec(0x012C, 0), rec(0x012B, 0), rec(0x041B, 8, 8, 2, 2)]),
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(os.path.join(out, "malformed"), exist_ok=True)
    with open(os.path.join(out, "shapes.wmf"), "wb") as f:
        f.write(shapes())
    for name, make in MALFORMED.items():
        data = make()
        if name == "record_size_zero.wmf":
            # Patch the first rectangle's size field to 0: nothing after it plays.
            at = 18 + len(rec(0x020C, 10, 10))
            data = data[:at] + b"\0\0\0\0" + data[at + 4:]
        with open(os.path.join(out, "malformed", name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
