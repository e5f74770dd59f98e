"""A plain `qorvu export SOURCE OUT` from a fresh profile file keeps the picture: every
real picture of the corpus (photos, palette pictures, and the odd ones of every kind:
PNG suite, GIF test suite, 16-bit, alpha, CMYK, gray, one-bit, interlaced, animated,
TIFF, WebP, PNM, BMP) comes out at its own pixel size (the height rounded up to an
even number) in 24-bit colour, as Pillow reads the source's size. Metafiles, which
have no pixel size, come out in 24-bit colour. A source that the import filter
refuses is counted apart (it has its own tests); odd/huge holds pictures beyond the
readers' size limits and is left out.

JPEGs whose EXIF orientation turns them a quarter may come out either way round:
turning them upright is the import filter's business. A GIF's picture is its logical
screen, which Pillow grows when the first image reaches outside it: for GIFs the
screen's size in the file's header counts too.
"""
import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

from export_common import CORPUS

FOLDERS = ["photos", "palette", "odd"]
LEFT_OUT = {"huge"}
METAFILES = ["wmf/libwmf", "wmf/pillow", "wmf/wmf2svg", "wmf/wmfjs"]


def source_size(path):
    """Pillow's size and whether an EXIF orientation swaps the sides; None when
    Pillow cannot read the file (then it is no picture to hold us to)."""
    try:
        with Image.open(path) as im:
            orientation = im.getexif().get(0x0112, 1) if im.format == "JPEG" else 1
            return im.size, orientation in (5, 6, 7, 8)
    except Exception:
        return None


def gif_screen(path):
    with open(path, "rb") as f:
        head = f.read(10)
    if head[:3] != b"GIF" or len(head) < 10:
        return None
    return int.from_bytes(head[6:8], "little"), int.from_bytes(head[8:10], "little")


def bmp_header(data):
    if len(data) < 30 or data[:2] != b"BM":
        return None
    if int.from_bytes(data[14:18], "little") == 12:
        return (int.from_bytes(data[18:20], "little"), int.from_bytes(data[20:22], "little"),
                int.from_bytes(data[24:26], "little"))
    return (int.from_bytes(data[18:22], "little", signed=True),
            abs(int.from_bytes(data[22:26], "little", signed=True)),
            int.from_bytes(data[28:30], "little"))


def export(exe, env, source, out_dir):
    out = os.path.join(out_dir, os.path.basename(source) + ".bmp")
    r = subprocess.run([exe, "export", "--quiet", source, out], env=env, capture_output=True,
                       timeout=120)
    header = None
    if r.returncode == 0:
        with open(out, "rb") as f:
            header = bmp_header(f.read(32))
        os.remove(out)
    return r.returncode, header, r.stderr.decode(errors="replace").strip()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvu", required=True)
    ap.add_argument("--work", required=True)
    args = ap.parse_args()
    if not os.path.isdir(CORPUS):
        print(f"corpus not found at {CORPUS}: skipped")
        return
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    windir = tempfile.mkdtemp(prefix="windir-", dir=args.work)
    env = dict(os.environ, QORVU_WINDIR=windir, QORVU_DISPLAY="1920x1080@96:32")
    env.pop("XDG_CONFIG_HOME", None)
    # The fresh profile file: the first run copies the shipped one.
    subprocess.run([args.qorvu, "profiles"], env=env, capture_output=True, check=True)

    pictures, drawings = [], []
    for folder in FOLDERS:
        for root, dirs, files in os.walk(os.path.join(CORPUS, folder)):
            dirs[:] = sorted(d for d in dirs if d not in LEFT_OUT)
            for name in sorted(files):
                path = os.path.join(root, name)
                if name.lower().endswith(".wmf"):
                    drawings.append(path)
                elif source_size(path) is not None:
                    pictures.append(path)
    for folder in METAFILES:
        d = os.path.join(CORPUS, folder)
        if os.path.isdir(d):
            drawings += [os.path.join(d, n) for n in sorted(os.listdir(d)) if n.endswith(".wmf")]

    out_dir = tempfile.mkdtemp(prefix="out-", dir=args.work)
    failures, refused, kinds = [], [], {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        results = pool.map(lambda p: (p, export(args.qorvu, env, p, out_dir)),
                           pictures + drawings)
        for path, (status, header, err) in results:
            rel = os.path.relpath(path, CORPUS)
            if status != 0:
                refused.append(f"{rel}: {err}")
                continue
            width, height, bits = header
            kind = os.path.splitext(path)[1].lower()
            kinds[kind] = kinds.get(kind, 0) + 1
            if path in drawings:
                if bits != 24:
                    failures.append(f"{rel}: {bits} bits")
                continue
            (w, h), turned = source_size(path)
            sizes = [(w, h)] + ([(h, w)] if turned else [])
            if gif_screen(path):
                sizes.append(gif_screen(path))
            wanted = [(a, b + (b & 1)) for a, b in sizes]
            if (width, height) not in wanted or bits != 24:
                failures.append(f"{rel}: {width} x {height} x {bits}, source {w} x {h}")

    kept = sum(kinds.values())
    print(f"{len(pictures)} pictures and {len(drawings)} metafiles: {kept} exported "
          f"({', '.join(f'{k} {n}' for k, n in sorted(kinds.items()))}), "
          f"{len(refused)} refused by the import filter, {len(failures)} wrong")
    for r in refused:
        print(f"refused  {r}")
    for f in failures:
        print(f"FAIL {f}")
    if kept < len(pictures) // 2:
        failures.append("fewer than half of the pictures were exported")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
