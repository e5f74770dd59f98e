"""Writers of large source pictures that never hold the picture in memory: a PNG
and a single-strip deflate TIFF compressed row by row, and a progressive JPEG
encoded by netpbm's pnmtojpeg from a streamed PPM. Used by memory_budget.py and by
bench/hostile_memory.py (the 16000 x 16000 pictures of the memory measurements).

Every picture is a solid colour with a darker band every 64 rows, so that it
compresses to almost nothing whatever its size.
"""
import struct
import subprocess
import zlib

COLOUR = (200, 120, 40)
BAND = (20, 40, 160)


def rows(width, height):
    plain = bytes(COLOUR) * width
    band = bytes(BAND) * width
    for y in range(height):
        yield band if y % 64 == 0 else plain


def write_png(path, width, height):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    z = zlib.compressobj(9)
    idat = bytearray()
    for row in rows(width, height):
        idat += z.compress(b"\0" + row)
    idat += z.flush()
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", bytes(idat)))
        f.write(chunk(b"IEND", b""))


def write_deflate_tiff(path, width, height):
    """One strip of the whole picture, RGB, 8 bits, Adobe deflate (8)."""
    z = zlib.compressobj(9)
    strip = bytearray()
    for row in rows(width, height):
        strip += z.compress(row)
    strip += z.flush()
    entries = [
        (256, 4, 1, width), (257, 4, 1, height), (258, 3, 3, None), (259, 3, 1, 8),
        (262, 3, 1, 2), (273, 4, 1, None), (277, 3, 1, 3), (278, 4, 1, height),
        (279, 4, 1, len(strip)), (284, 3, 1, 1),
    ]
    ifd_at = 8
    ifd_size = 2 + 12 * len(entries) + 4
    bits_at = ifd_at + ifd_size
    strip_at = bits_at + 6
    out = bytearray(b"II*\0" + struct.pack("<I", ifd_at))
    out += struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        if tag == 258:
            value = bits_at
        elif tag == 273:
            value = strip_at
        if kind == 3 and count == 1:
            out += struct.pack("<HHIHH", tag, kind, count, value, 0)
        else:
            out += struct.pack("<HHII", tag, kind, count, value)
    out += struct.pack("<I", 0)
    out += struct.pack("<HHH", 8, 8, 8)
    with open(path, "wb") as f:
        f.write(out)
        f.write(strip)


def write_progressive_jpeg(path, width, height):
    with open(path, "wb") as f:
        enc = subprocess.Popen(["pnmtojpeg", "--progressive", "--quality=90"],
                               stdin=subprocess.PIPE, stdout=f)
        enc.stdin.write(b"P6\n%d %d\n255\n" % (width, height))
        for row in rows(width, height):
            enc.stdin.write(row)
        enc.stdin.close()
        if enc.wait() != 0:
            raise RuntimeError("pnmtojpeg failed")
