#!/usr/bin/python3
"""The library formats on Windows (PNG, GIF, TIFF, JPEG, WebP, decoded there by the
Windows Imaging Component) against the Linux host's exports of the same files.

- PNG (8-bit, 16-bit, palette, gray, gray with alpha, alpha, transparency keys,
  interlaced), GIF and TIFF: synthetic files written at test time (by Pillow, or by
  the small PNG writer below for what Pillow cannot write) and files of the corpus
  (QORVU_CORPUS; left out when it is absent), each exported by `wine qorvu.exe` and
  by the Linux `qorvu` at 2, 16, 256 colours and 24 bits, once as a Windows 3
  bitmap with RLE and once as an OS/2 one: the files must be identical.
- JPEG: Wine's decoder is not libjpeg-turbo, and its 4:2:0 chroma upsampling gives
  other pixels (measured: 4:4:4 files at most 1 apart, 4:2:0 photographs a mean of
  0.2 to 1.0 and at most 46 apart in a channel). So the 24-bit exports must agree in
  their headers (size, orientation, resolution) byte for byte, and in their pixels
  within a mean of JPEG_MEAN and a largest difference of JPEG_MAX per channel (an
  upside-down or mirrored picture differs by a mean of 40 or more). The figures are
  printed.
- WebP: with no WebP decoder installed in wine, the Windows host must fail with the
  unknown-format code and say so; with one, the exports must be identical.
- The memory budget: at a few --memory-limit values each source must fail on both
  hosts with the budget code and no file, or give the same file on both.
- Bad input: the corpus's malformed files of these formats must give both hosts the
  same exit status and result code, and no output file. KNOWN_BAD_DIFFERENCES lists
  the files whose outcome differs because the two decoders differ, with the reason.
The corpus rows of known Wine limitations are listed in WINE_LIMITS and left out.
"""
import concurrent.futures
import os
import shutil
import struct
import sys
import time
import zlib

import numpy as np
from PIL import Image

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare_exports import CODE, Hosts, comparison_args  # noqa: E402

CORPUS = os.environ.get("QORVU_CORPUS") or "/work/shared/corpus"
SUITE = "odd/pngsuite/"
CORPUS_SAME = [
    # PNG: interlaced and plain, every colour type and depth, transparency
    *(SUITE + n + ".png" for n in (
        "basi0g01 basi0g02 basi0g04 basi0g16 basi2c08 basi2c16 basi3p01 basi3p04 basi3p08 "
        "basi4a16 basi6a08 basn0g02 basn3p02 basn4a08 basn6a16 tbbn0g04 tbrn2c08 tbwn3p08 "
        "tbbn2c16 tp0n0g08 tm3n3p02").split()),
    "palette/png/pillow_p_trns_single.png", "photos/png/skimage_coffee.png",
    "odd/alpha/skimage_horse.png", "odd/16bit/sharp_16-bit-grey-alpha.png",
    # GIF: first frames of animations, transparency, interlaced, a small screen image
    "palette/gif/go_video-001.interlaced.gif", "palette/gif/pillow_transparent.gif",
    "odd/animated/vips_dispose-background.gif", "odd/animated/gdkpixbuf_aero.gif",
    "palette/gif/go_video-001.5bpp.gif",
    # TIFF: strips and tiles, LZW, deflate, packbits, fax, palette, 16-bit, CMYK, alpha
    "odd/tiff/ximage_video-001-tile-64x64.tiff", "odd/tiff/pillow_hopper_lzw.tif",
    "odd/tiff/ximage_bw-gopher_ccittGroup4.tiff", "odd/tiff/ximage_bw-packbits.tiff",
    "palette/tiff/ximage_video-001-paletted.tiff", "odd/16bit/ximage_video-001-16bit.tiff",
    "odd/16bit/skimage_chessboard_GRAY_U16.tif", "odd/cmyk/pillow_tiff_strip_cmyk_16l_jpeg.tif",
    "odd/tiff/ximage_no_compress.tiff", "odd/tiff/vips_4bit.tif",
    "odd/tiff/pillow_multipage.tiff",
]
# Corpus files that Wine 8's imaging component does not decode as Windows does,
# measured; they are not compared.
WINE_LIMITS = {
    "odd/16bit/skimage_chessboard_GRAY_U16B.tif": "big-endian 16-bit samples come unswapped",
    "odd/tiff/pillow_hopper2.tif": "2-bit gray is refused (unsupported pixel format)",
    "odd/tiff/pillow_tiff_strip_planar_lzw.tiff": "separate planes are refused",
    "odd/cmyk/pillow_tiff_strip_cmyk_jpeg.tif": "CMYK in JPEG cannot be decoded",
    "odd/tiff/pillow_tiff_strip_ycbcr_jpeg_2x2_sampling.tif": "YCbCr in JPEG is refused",
    "odd/tiff/pillow_old-style-jpeg-compression.tif": "old-style JPEG is refused",
    "odd/tiff/pillow_lab.tif": "CIE Lab is refused",
}
JPEGS = ["photos/jpeg/jxl_flower_q85_420.jpg", "photos/jpeg/sharp_2569067123_aca715a2ee_o.jpg",
         *(f"odd/jpeg/sharp_Landscape_{i}.jpg" for i in range(1, 9)),
         "odd/jpeg/pillow_exif-72dpi-int.jpg", "odd/cmyk/pillow_pil_sample_cmyk.jpg",
         "odd/cmyk/sharp_Channel_digital_image_CMYK_color.jpg"]
JPEG_MEAN, JPEG_MAX = 1.5, 64
# The 24 x 16 fixtures of tests/data/jpeg: sharp colour edges in a tiny picture,
# where the chroma upsampling differs most (measured: mean 7.4, largest 59).
JPEG_SMALL_MEAN, JPEG_SMALL_MAX = 10.0, 96
WEBP = ["odd/webp/ximage_tux.lossless.webp", "odd/webp/sharp_5_webp_a.webp"]
BUDGET = [("photos/png/jxl_flower.png", "4M"), ("photos/png/jxl_flower.png", "12M"),
          ("odd/alpha/jxl_flower_alpha.png", "4M"), ("odd/onebit/pillow_pport_g4.tif", "4M"),
          ("odd/tiff/pillow_no_rows_per_strip.tif", "1M"),
          ("odd/tiff/pillow_no_rows_per_strip.tif", "4M"),
          ("photos/jpeg/sharp_2569067123_aca715a2ee_o.jpg", "12M"),
          ("odd/animated/gdkpixbuf_1_partyanimsm2.gif", "1M")]
BAD_SUFFIXES = (".png", ".gif", ".tif", ".tiff", ".jpg", ".jpeg", ".webp")
# Malformed files whose outcome differs between the decoders, measured: libgif and
# libtiff read what they can of these, wine's imaging component refuses them.
KNOWN_BAD_DIFFERENCES = {
    "corrupt/gif/vips_invalid_multiframe.gif":
        "a later frame is damaged: wine's GIF decoder reads every frame when it opens",
    "corrupt/tiff/pillow_separate_planar_extra_samples.tiff": "wine refuses separate planes",
    "corrupt/tiff/pillow_tiff_overflow_rows_per_strip.tif":
        "wine refuses a RowsPerStrip beyond the picture",
    "corrupt/tiff/crash-2020-10-test.tif": "wine's decoder refuses the damaged strips",
    "corrupt/tiff/crash-63b1dffefc8c075ddc606c0a2f5fdc15ece78863.tif":
        "wine's decoder refuses the damaged strips",
}
VARIANTS = [("--win3", "--rle"), ("--os2", "--no-rle")]


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def write_png(path, samples, color_type, depth, plte=None, trns=None):
    """A PNG of `samples` (height x width x channels, values within the depth)."""
    h, w = samples.shape[:2]
    flat = samples.reshape(h, -1).astype(np.uint32)
    rows = []
    for row in flat:
        if depth == 16:
            data = row.astype(">u2").tobytes()
        elif depth == 8:
            data = row.astype(np.uint8).tobytes()
        else:
            per = 8 // depth
            padded = np.zeros(-(-len(row) // per) * per, np.uint32)
            padded[:len(row)] = row
            packed = np.zeros(len(padded) // per, np.uint32)
            for i in range(per):
                packed |= padded[i::per] << (8 - depth * (i + 1))
            data = packed.astype(np.uint8).tobytes()
        rows.append(b"\0" + data)
    out = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth,
                                                                 color_type, 0, 0, 0))
    if plte is not None:
        out += png_chunk(b"PLTE", bytes(plte))
    if trns is not None:
        out += png_chunk(b"tRNS", trns)
    out += png_chunk(b"pHYs", struct.pack(">IIB", 3780, 2835, 1))
    out += png_chunk(b"IDAT", zlib.compress(b"".join(rows))) + png_chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(out)


def write_synthetic(folder):
    """PNG, GIF and TIFF kinds written at test time; returns their paths."""
    h, w = 37, 53
    y, x = np.mgrid[0:h, 0:w]
    rgb = np.stack([x * 255 // (w - 1), y * 255 // (h - 1), (x ^ y) & 255], -1)
    alpha = ((x + y) * 255 // (w + h - 2))
    gray = (x * 7 + y * 3) & 255
    paths = {}

    def pil(name, im, **kw):
        paths[name] = os.path.join(folder, name)
        im.save(paths[name], **kw)

    pil("rgb8.png", Image.fromarray(rgb.astype(np.uint8)))
    pil("rgba8.png", Image.fromarray(np.dstack([rgb, alpha]).astype(np.uint8)))
    pil("gray8.png", Image.fromarray(gray.astype(np.uint8)))
    pil("gray_alpha8.png", Image.fromarray(np.dstack([gray, alpha]).astype(np.uint8), "LA"))
    pil("bilevel.png", Image.fromarray(((x // 4 + y // 3) % 2 * 255).astype(np.uint8)).convert("1"))
    pal = Image.fromarray(rgb.astype(np.uint8)).quantize(40)
    pil("palette_trns.png", pal, transparency=bytes(range(0, 240, 6)))
    pil("palette.gif", pal, transparency=7)
    pil("rgb_lzw.tif", Image.fromarray(rgb.astype(np.uint8)), compression="tiff_lzw", dpi=(150, 75))
    pil("gray_alpha.tif", Image.fromarray(np.dstack([gray, alpha]).astype(np.uint8), "LA"))
    pil("palette.tif", pal)
    for name, samples, ct, depth, plte, trns in [
        ("rgb16.png", rgb * 257 + x[..., None], 2, 16, None, None),
        ("rgba16.png", np.dstack([rgb * 257, alpha * 257]), 6, 16, None, None),
        ("gray16.png", gray * 257 + y, 0, 16, None, None),
        ("gray16_key.png", gray * 257, 0, 16, None, struct.pack(">H", 7 * 257)),
        ("gray4_key.png", gray >> 4, 0, 4, None, struct.pack(">H", 5)),
        ("gray2.png", gray >> 6, 0, 2, None, None),
        ("palette2_trns.png", (x + y) % 4, 3, 2, [255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9],
         bytes([0, 128])),
        ("palette4_short.png", (x * y) % 16, 3, 4, list(range(30)), None),
        ("rgb_key.png", rgb, 2, 8, None, struct.pack(">HHH", 0, 0, 0)),
    ]:
        paths[name] = os.path.join(folder, name)
        write_png(paths[name], np.asarray(samples), ct, depth, plte, trns)
    return sorted(paths.values())


def run_pair(hosts, source, stem, opts):
    lw = hosts.linux(source, stem + ".linux.bmp", *opts)
    ww = hosts.windows(source, stem + ".windows.bmp", *opts)
    return lw, ww


def outcome(result):
    m = CODE.search(result.stderr.decode(errors="replace"))
    return result.returncode, m.group(1) if m else None


def compare_same(hosts, sources, work, jobs):
    cases = [(path, colors, variant) for path in sources for colors in (2, 16, 256, 24)
             for variant in VARIANTS]

    def run(case):
        path, colors, variant = case
        opts = ["--colors", str(colors), *variant]
        stem = os.path.join(work, f"{os.path.basename(path)}_{colors}_{variant[0][2:]}")
        lw, ww = run_pair(hosts, path, stem, opts)
        what = f"{os.path.relpath(path, CORPUS) if path.startswith(CORPUS) else os.path.basename(path)} " + \
            " ".join(opts)
        if lw.returncode != 0 or ww.returncode != 0:
            return f"{what}: exit statuses {lw.returncode} and {ww.returncode}: " + \
                ww.stderr.decode(errors="replace").strip()
        a = open(stem + ".linux.bmp", "rb").read()
        b = open(stem + ".windows.bmp", "rb").read()
        if a != b:
            at = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]), min(len(a), len(b)))
            return f"{what}: files differ ({len(a)} and {len(b)} bytes, first at {at})"
        return None

    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        return len(cases), [p for p in pool.map(run, cases) if p]


def compare_jpeg(hosts, files, work, jobs):
    def run(path):
        stem = os.path.join(work, "jpeg_" + os.path.basename(path))
        lw, ww = run_pair(hosts, path, stem, ["--colors", "24", "--win3", "--no-rle"])
        name = os.path.basename(path)
        if lw.returncode != 0 or ww.returncode != 0:
            return None, f"{name}: exit statuses {lw.returncode} and {ww.returncode}"
        a = open(stem + ".linux.bmp", "rb").read()
        b = open(stem + ".windows.bmp", "rb").read()
        if a[:54] != b[:54]:
            return None, f"{name}: the headers differ"
        pa = np.asarray(Image.open(stem + ".linux.bmp").convert("RGB")).astype(int)
        pb = np.asarray(Image.open(stem + ".windows.bmp").convert("RGB")).astype(int)
        d = np.abs(pa - pb)
        small = pa.shape[0] * pa.shape[1] <= 32 * 32
        mean_tol, max_tol = (JPEG_SMALL_MEAN, JPEG_SMALL_MAX) if small else (JPEG_MEAN, JPEG_MAX)
        figure = f"{name} {pa.shape[1]}x{pa.shape[0]}: mean {d.mean():.3f}, largest {d.max()}"
        if d.mean() > mean_tol or d.max() > max_tol:
            return figure, f"{figure} (allowed: mean {mean_tol}, largest {max_tol})"
        return figure, None

    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        results = list(pool.map(run, files))
    return [f for f, _ in results if f], [p for _, p in results if p]


def compare_webp(hosts, files, work):
    problems = []
    for path in files:
        stem = os.path.join(work, "webp_" + os.path.basename(path))
        lw, ww = run_pair(hosts, path, stem, ["--colors", "24"])
        text = ww.stderr.decode(errors="replace")
        if ww.returncode != 0:
            if outcome(ww) != (1, "6002") or "no WebP decoder is installed" not in text:
                problems.append(f"{os.path.basename(path)}: Windows {outcome(ww)}: {text.strip()}")
            elif os.path.exists(stem + ".windows.bmp"):
                problems.append(f"{os.path.basename(path)}: a file was left")
        elif lw.returncode != 0 or open(stem + ".linux.bmp", "rb").read() != \
                open(stem + ".windows.bmp", "rb").read():
            problems.append(f"{os.path.basename(path)}: the exports differ")
    return problems


def compare_budget(hosts, work, jobs):
    def run(case):
        rel, limit = case
        stem = os.path.join(work, "budget_" + os.path.basename(rel) + "_" + limit)
        lw, ww = run_pair(hosts, os.path.join(CORPUS, rel), stem, ["--memory-limit", limit])
        a, b = outcome(lw), outcome(ww)
        what = f"{rel} --memory-limit {limit}"
        if a != b:
            return f"{what}: Linux (status, code) {a}, Windows {b}"
        if a[0] != 0:
            left = [f for f in (stem + ".linux.bmp", stem + ".windows.bmp") if os.path.exists(f)]
            return f"{what}: {left} left after {a}" if left or a[1] != "6011" else None
        same = open(stem + ".linux.bmp", "rb").read() == open(stem + ".windows.bmp", "rb").read()
        return None if same else f"{what}: the exports differ"

    cases = [c for c in BUDGET if os.path.exists(os.path.join(CORPUS, c[0]))]
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        return len(cases), [p for p in pool.map(run, cases) if p]


def compare_bad(hosts, files, work, jobs):
    folder = os.path.join(work, "bad")
    os.makedirs(folder)

    def run(path):
        rel = os.path.relpath(path, CORPUS)
        out = os.path.join(folder, rel.replace("/", "_"))
        lw = hosts.linux(path, out + ".linux.bmp")
        ww = hosts.windows(path, out + ".windows.bmp")
        a, b = outcome(lw), outcome(ww)
        left = [h for h, r, f in (("Linux", a, out + ".linux.bmp"), ("Windows", b, out + ".windows.bmp"))
                if r[0] != 0 and os.path.exists(f)]
        if left:
            return f"{rel}: the {' and '.join(left)} host left a file after failing"
        if rel in KNOWN_BAD_DIFFERENCES or a == b:
            return None
        return f"{rel}: Linux (status, code) {a}, Windows {b}"

    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        return [p for p in pool.map(run, files) if p]


def main():
    args = comparison_args()
    if args is None:
        return 77
    start = time.monotonic()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    profile = os.path.join(args.work, "profiles.ini")
    shutil.copy(args.profile, profile)
    hosts = Hosts(args.windows_qorvu, args.linux_qorvu, args.work, profile)
    made = os.path.join(args.work, "made")
    os.makedirs(made)
    have_corpus = os.path.isdir(CORPUS)
    corpus = (lambda rels: [os.path.join(CORPUS, r) for r in rels
                            if os.path.exists(os.path.join(CORPUS, r))]) if have_corpus else \
        (lambda rels: [])
    same = write_synthetic(made) + [os.path.join(args.data, "rose.png")] + corpus(CORPUS_SAME)
    count, problems = compare_same(hosts, same, args.work, args.jobs)
    jpeg_files = corpus(JPEGS) + [os.path.join(args.data, "jpeg", "orientation_6.jpg")] + \
        sorted(os.path.join(args.data, "jpeg", "malformed", n)
               for n in os.listdir(os.path.join(args.data, "jpeg", "malformed")))
    figures, jpeg_problems = compare_jpeg(hosts, jpeg_files, args.work, args.jobs)
    problems += jpeg_problems + compare_webp(hosts, corpus(WEBP), args.work)
    budget_count, budget_problems = compare_budget(hosts, args.work, args.jobs) if have_corpus \
        else (0, [])
    problems += budget_problems
    bad = []
    if have_corpus:
        for root, _, names in os.walk(os.path.join(CORPUS, "corrupt")):
            bad += [os.path.join(root, n) for n in names if n.lower().endswith(BAD_SUFFIXES)]
    problems += compare_bad(hosts, sorted(bad), args.work, args.jobs)
    print(f"{count} exports of {len(same)} PNG/GIF/TIFF sources compared byte for byte, "
          f"{len(jpeg_files)} JPEG files within the tolerance, {budget_count} memory limits, "
          f"{len(bad)} malformed files; "
          f"{time.monotonic() - start:.0f} s")
    print("JPEG, Linux (libjpeg-turbo) against Windows (wine's imaging component), per channel:")
    for f in sorted(figures):
        print("  " + f)
    for rel, why in sorted({**WINE_LIMITS, **KNOWN_BAD_DIFFERENCES}.items()):
        print(f"  not compared: {rel}: {why}")
    for p in problems:
        print("FAIL:", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
