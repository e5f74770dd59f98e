#!/usr/bin/python3
"""Sources, profiles and outputs that an export must refuse.

Each case must end with exit status 1, a message on standard error naming the
result code and its text ("export failed (CODE): TEXT"), no output file and no
file left behind in the output folder; an existing output file must survive
byte for byte.
"""
import argparse
import os
import re
import resource
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

import numpy as np
from PIL import Image

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from export_common import Qorvu, letter_f  # noqa: E402

MESSAGE = re.compile(r"export failed \((-?\d+)\): \S")


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(
        ">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def png_with_header(width, height, rows=b""):
    """A PNG whose IHDR claims width x height, 8-bit RGB, with the given rows."""
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) +
            png_chunk(b"IDAT", zlib.compress(rows)) + png_chunk(b"IEND", b""))


def gif_without_frame():
    """A GIF header and an empty global colour table, then the trailer."""
    return b"GIF89a" + struct.pack("<HHBBB", 16, 16, 0x80, 0, 0) + b"\0" * 6 + b";"


def tiff_with_compression(path, code):
    """A TIFF saved by Pillow with its Compression tag changed to code."""
    Image.fromarray(letter_f(20, 12)).save(path)
    data = bytearray(open(path, "rb").read())
    assert data[:2] == b"II"
    ifd = struct.unpack_from("<I", data, 4)[0]
    for i in range(struct.unpack_from("<H", data, ifd)[0]):
        at = ifd + 2 + 12 * i
        if struct.unpack_from("<H", data, at)[0] == 259:
            struct.pack_into("<H", data, at + 8, code)
    open(path, "wb").write(bytes(data))
    return path


def limit_memory():
    # Far below the 30 GB a 100000 x 100000 picture would take: a reader that
    # tries to allocate it fails with a memory code instead of the size code.
    resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))


def sanitized(exe):
    """Whether exe runs under AddressSanitizer, which cannot start within a
    limit on the address space."""
    r = subprocess.run(["ldd", exe], capture_output=True, text=True)
    return "libasan" in r.stdout


class Case:
    def __init__(self, name, source, output, options=(), codes=None, preexec=None,
                 need_code=True):
        self.name, self.source, self.output = name, source, output
        self.options, self.codes, self.preexec = list(options), codes, preexec
        self.need_code = need_code


def try_readonly_folder(folder):
    """A read-only folder: a read-only tmpfs when we may mount, else permissions
    (which root ignores). Returns (path, cleanup) or (None, reason)."""
    path = os.path.join(folder, "readonly")
    os.makedirs(path)
    if os.geteuid() == 0:
        r = subprocess.run(["mount", "-t", "tmpfs", "-o", "ro,size=1m", "tmpfs", path],
                           capture_output=True)
        if r.returncode == 0:
            return path, lambda: subprocess.run(["umount", path])
        return None, "running as root and cannot mount a read-only tmpfs: " + \
            r.stderr.decode().strip()
    os.chmod(path, 0o555)
    return path, lambda: os.chmod(path, 0o755)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvu", required=True)
    ap.add_argument("--work", required=True)
    args = ap.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)  # what an earlier run left
    os.makedirs(args.work)
    work = tempfile.mkdtemp(prefix="bad-", dir=args.work)
    q = Qorvu(args.qorvu, work)
    src = os.path.join(work, "src")
    os.makedirs(src)

    good = os.path.join(src, "f.png")
    Image.fromarray(letter_f(64, 40)).save(good)
    photo = os.path.join(src, "photo.jpg")
    y, x = np.mgrid[0:120, 0:160]
    Image.fromarray(np.dstack([x * 255 // 159, y * 2, (x ^ y) % 256]).astype(np.uint8)).save(
        photo, quality=90)

    def write(name, data):
        p = os.path.join(src, name)
        with open(p, "wb") as f:
            f.write(data)
        return p

    png_bytes = open(good, "rb").read()
    jpg_bytes = open(photo, "rb").read()
    truncated_png = write("truncated.png", png_bytes[: len(png_bytes) // 2])
    truncated_jpg = write("truncated.jpg", jpg_bytes[: len(jpg_bytes) // 3])
    unknown = write("unknown.png", b"this is not a picture at all\n" * 20)
    huge = write("huge.png", png_with_header(100000, 100000, b"\0" * 301 * 4))
    zero_png = write("zero.png", png_with_header(0, 10))
    zero_ppm = write("zero.ppm", b"P6\n0 12\n255\n")
    no_frame = write("noframe.gif", gif_without_frame())
    odd_tiff = tiff_with_compression(os.path.join(src, "unknown.tif"), 60001)
    long_dir = os.path.join(src, *(["d" * 60] * 5))
    os.makedirs(long_dir)
    long_source = os.path.join(long_dir, "f.png")
    shutil.copy(good, long_source)

    profiles = os.path.join(work, "profiles.ini")
    with open(profiles, "w") as f:
        f.write("[qorvu]\n~Mode=Bad\nBad=qorvu.1\n\n[Bad]\nDriver=qorvu.1\nFile Type=331\n"
                "Compression Mode=224\nColor Format=216\nColor Mode=103\n"
                "Resolution Mode=309\nX Resolution=96\nY Resolution=96\nSize Mode=602\n"
                "Width=6.67\nHeight=5\nLine Mode=119\n")

    out_dir = os.path.join(work, "out")
    os.makedirs(out_dir)
    out = os.path.join(out_dir, "x.bmp")
    existing = os.path.join(out_dir, "existing.bmp")

    cases = [
        Case("missing source", os.path.join(src, "nothing.png"), out, codes={6001}),
        Case("a directory as source", src, out, codes={6001, 6002}),
        Case("a 300-character source path", long_source, out, need_code=False),
        Case("a 300-character output path", good, os.path.join(long_dir, "x" * 10 + ".bmp"),
             need_code=False),
        Case("unknown format", unknown, out, codes={6002}),
        Case("truncated PNG", truncated_png, out, codes={6003}),
        Case("truncated JPEG", truncated_jpg, out, codes={6003}),
        Case("PNG header of 100000 x 100000", huge, out, codes={6006},
             preexec=None if sanitized(args.qorvu) else limit_memory),
        Case("zero-width PNG", zero_png, out, codes={6003, 6005}),
        Case("zero-width PPM", zero_ppm, out, codes={6003, 6005}),
        Case("GIF with no frame", no_frame, out, codes={6003, 6005}),
        Case("TIFF with unknown compression", odd_tiff, out, codes={6003, 6004}),
        Case("colour format 216", good, out, ["--profile-file", profiles, "--profile", "Bad"],
             codes={22, 27}),
        Case("output folder does not exist", good, os.path.join(work, "no", "such", "x.bmp"),
             codes={303}),
        Case("existing output, corrupt source", truncated_png, existing, codes={6003}),
        Case("existing output, colour format 216", good, existing,
             ["--profile-file", profiles, "--profile", "Bad"], codes={22, 27}),
    ]

    failures = []
    skipped = []
    ro, cleanup = try_readonly_folder(work)
    if ro is None:
        skipped.append(f"read-only output folder: {cleanup}")
    else:
        cases.append(Case("read-only output folder", good, os.path.join(ro, "x.bmp"),
                          codes={303}))

    old_bytes = b"an existing file that a failed export must not touch\n" * 50
    try:
        for c in cases:
            with open(existing, "wb") as f:
                f.write(old_bytes)
            folder = os.path.dirname(c.output)
            before = sorted(os.listdir(folder)) if os.path.isdir(folder) else None
            r = q.export(c.source, c.output, *c.options, timeout=60, preexec_fn=c.preexec)
            err = r.stderr.decode(errors="replace").strip()
            problems = []
            if r.returncode != 1:
                problems.append(f"exit status {r.returncode}")
            m = MESSAGE.search(err)
            if c.need_code and not m:
                problems.append("no 'export failed (CODE): TEXT' message")
            elif not err:
                problems.append("no message")
            if m and c.codes and int(m.group(1)) not in c.codes:
                problems.append(f"code {m.group(1)}, expected one of {sorted(c.codes)}")
            if c.output == existing:
                if open(existing, "rb").read() != old_bytes:
                    problems.append("the existing output file was changed")
            elif os.path.exists(c.output):
                problems.append("an output file was left")
            if before is not None and sorted(os.listdir(folder)) != before:
                problems.append(f"files left in the output folder: {os.listdir(folder)}")
            status = "ok" if not problems else "FAIL " + "; ".join(problems)
            print(f"{c.name}: {status} [{err}]")
            if problems:
                failures.append(c.name)
    finally:
        if ro is not None:
            cleanup()

    # The same setup with a sound source and output works: the failures above
    # come from the bad input, not from the setup.
    r = q.export(good, out)
    if r.returncode != 0 or not os.path.exists(out):
        failures.append("the control export")
        print("control export: FAIL", r.stderr.decode())
    for s in skipped:
        print("skipped:", s)
    print(f"{len(cases) - len(failures)} of {len(cases)} bad-input cases refused correctly")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
