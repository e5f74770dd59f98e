#!/usr/bin/python3
"""heavy_wmf.py: writes the metafiles that once cost quadratic time.

  heavy_wmf.py objects OUT.wmf [N]        N pens created and never deleted (200000)
  heavy_wmf.py polygons OUT.wmf [N [P]]   N polygons of P points each (400, 32767)
  heavy_wmf.py time QORVU                 writes both (default sizes) into a temporary
                                          folder and times their exports through the
                                          host on the raster and the vector path

Both carry a placeable header (1000 x 1000 units at 1000 per inch) and draw a
frame, so that their exports are ordinary pictures. The polygons zigzag between
the top and the bottom of the picture, so every row crosses every edge; they are
filled with the frame's brush and have no outline (a null pen), so that the time
is the fill's.
"""
import os
import resource
import shutil
import struct
import subprocess
import sys
import tempfile
import time


def record(fn, words=b""):
    if len(words) % 2:
        words += b"\0"
    return struct.pack("<IH", 3 + len(words) // 2, fn) + words


def metafile(body, objects):
    size = 1000
    key = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, size, size, 1000, 0)
    check = 0
    for (w,) in struct.iter_unpack("<H", key):
        check ^= w
    placeable = key + struct.pack("<H", check)
    head = [record(0x020B, struct.pack("<hh", 0, 0)),          # SETWINDOWORG
            record(0x020C, struct.pack("<hh", size, size))]    # SETWINDOWEXT
    frame = [record(0x02FA, struct.pack("<HhhI", 0, 20, 0, 0x0000FF)),   # red pen
             record(0x02FC, struct.pack("<HIh", 0, 0x00FFCC00, 0)),      # solid brush
             record(0x012D, struct.pack("<H", 0)), record(0x012D, struct.pack("<H", 1)),
             record(0x041B, struct.pack("<hhhh", 900, 900, 100, 100))]   # RECTANGLE
    records = b"".join(head + frame) + body + record(0x0000)
    biggest = max(len(r) for r in head + frame) // 2
    at = 0
    while at < len(body):
        words = struct.unpack_from("<I", body, at)[0]
        biggest = max(biggest, words)
        at += words * 2
    total = (18 + len(records)) // 2
    header = struct.pack("<HHHIHIH", 1, 9, 0x300, total, min(objects, 0xFFFF), biggest, 0)
    return placeable + header + records


def objects(n):
    pen = record(0x02FA, struct.pack("<HhhI", 0, 1, 0, 0x00123456))
    return metafile(pen * n, n + 2)


def polygons(n, points):
    # a null pen (slot 2): the polygons are filled only
    body = [record(0x02FA, struct.pack("<HhhI", 5, 1, 0, 0x00FF0000)),
            record(0x012D, struct.pack("<H", 2))]
    for k in range(n):
        xs = [50 + (900 * i) // (points - 1) for i in range(points)]
        ys = [100 + (k % 7) if i % 2 == 0 else 900 - (k % 5) for i in range(points)]
        pts = b"".join(struct.pack("<hh", x, y) for x, y in zip(xs, ys))
        body.append(record(0x0324, struct.pack("<h", points) + pts))
    return metafile(b"".join(body), 3)


def time_exports(exe):
    work = tempfile.mkdtemp(prefix="heavy-wmf-")
    env = dict(os.environ, QORVU_WINDIR=os.path.join(work, "windir"),
               QORVU_DISPLAY="1920x1080@96:32")
    try:
        for name, data in (("objects", objects(200000)), ("polygons", polygons(400, 32767))):
            src = os.path.join(work, name + ".wmf")
            with open(src, "wb") as f:
                f.write(data)
            # The host sends a .wmf file down the vector path; under another name the
            # import filter finds the metafile by its contents and takes the raster path.
            raster = os.path.join(work, name + ".data")
            shutil.copyfile(src, raster)
            for path, source in (("raster", raster), ("vector", src)):
                start = time.monotonic()
                before = resource.getrusage(resource.RUSAGE_CHILDREN)
                r = subprocess.run([exe, "export", source, os.path.join(work, "out.bmp"),
                                    "--quiet"], env=env, capture_output=True)
                after = resource.getrusage(resource.RUSAGE_CHILDREN)
                cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
                print("%-9s %-7s %6.2f s wall %6.2f s cpu  exit %d" %
                      (name, path, time.monotonic() - start, cpu, r.returncode))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


def main(argv):
    if len(argv) == 3 and argv[1] == "time":
        return time_exports(argv[2])
    if len(argv) < 3 or argv[1] not in ("objects", "polygons"):
        sys.stderr.write(__doc__)
        return 2
    if argv[1] == "objects":
        data = objects(int(argv[3]) if len(argv) > 3 else 200000)
    else:
        data = polygons(int(argv[3]) if len(argv) > 3 else 400,
                        int(argv[4]) if len(argv) > 4 else 32767)
    with open(argv[2], "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
