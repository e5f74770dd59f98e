#!/usr/bin/python3
"""The Windows host's exports against the Linux host's, byte for byte.

Sources: a few photographs of the corpus (QORVU_CORPUS; skipped when it is absent)
and the synthetic pictures of tests/export, all written at test time in formats
that the import filter reads with our own readers on both platforms (PPM, PGM,
PBM, PAM with alpha, BMP with a palette). Every source is exported by
`wine qorvu.exe` and by the Linux `qorvu` at every colour format x both layouts x
RLE on and off, from the same profile file and with the Linux display set to what
wine reports, and the two files must be identical. Then the bad-input rows: both
hosts must fail with exit status 1 and the same result code, and leave no file.
Then `-` as the output writes the same bytes to standard output.

The vector path renders through each platform's own GDI (wine's on Windows, the
stand-in's rasterizer on Linux), whose pixel rules differ in details (StretchDIBits
sampling at exact ties, shape edges, glyphs): there both hosts must succeed with
the same output geometry, and at most VECTOR_TOLERANCE of the pixels may differ,
which still catches a picture that is lost or misplaced. The fractions are printed.
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "export"))
from export_common import write_synthetics, letter_f  # noqa: E402

CORPUS = os.environ.get("QORVU_CORPUS") or "/work/shared/corpus"
PHOTOS = ["photos/png/skimage_chelsea.png", "photos/png/skimage_coffee.png",
          "photos/jpeg/jxl_flower_q85_420.jpg"]
# Drawings without text: glyphs come from each platform's own fonts (a formula set
# in a symbol font differs in 15% of its pixels under wine).
VECTOR_WMFS = ["wmf/libwmf/examples__2doorvan.wmf", "wmf/libwmf/examples__fjftest.wmf"]
VECTOR_TOLERANCE = 0.10
CODE = re.compile(r"export failed \((-?\d+)\)")


def windows_path(path):
    """The name wine gives a Linux path (drive Z: is the root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Hosts:
    def __init__(self, windows_exe, linux_exe, work, profile):
        self.windows_exe, self.linux_exe, self.profile = windows_exe, linux_exe, profile
        self.wine_env = dict(os.environ, WINEDEBUG="-all")
        self.linux_env = dict(os.environ)
        self.linux_env["QORVU_WINDIR"] = tempfile.mkdtemp(prefix="windir-", dir=work)
        self.linux_env.pop("XDG_CONFIG_HOME", None)
        self.linux_env["QORVU_DISPLAY"] = self.wine_display()

    def wine_display(self):
        """The display as the Windows host reports it, in QORVU_DISPLAY's form."""
        r = subprocess.run(["wine", self.windows_exe, "info"], env=self.wine_env,
                           capture_output=True, text=True, timeout=120)
        m = re.search(r"display:\s+(\d+) x (\d+) pixels, (\d+) x \d+ dpi, (\d+) bit", r.stdout)
        if not m:
            raise SystemExit("cannot read the display from `qorvu.exe info`:\n" + r.stdout +
                             r.stderr)
        return f"{m.group(1)}x{m.group(2)}@{m.group(3)}:{m.group(4)}"

    def windows(self, source, output, *options, profile=None):
        out = output if output == "-" else windows_path(output)
        return subprocess.run(["wine", self.windows_exe, "export", windows_path(source), out,
                               "--quiet", "--profile-file", windows_path(profile or self.profile),
                               *options], env=self.wine_env, capture_output=True, timeout=120)

    def linux(self, source, output, *options, profile=None):
        return subprocess.run([self.linux_exe, "export", source, output, "--quiet",
                               "--profile-file", profile or self.profile, *options],
                              env=self.linux_env, capture_output=True, timeout=120)


def write_pam(path, rgba):
    h, w = rgba.shape[:2]
    with open(path, "wb") as f:
        f.write(f"P7\nWIDTH {w}\nHEIGHT {h}\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\n"
                "ENDHDR\n".encode())
        f.write(rgba.astype(np.uint8).tobytes())


def write_sources(folder):
    """Every source as a file our own readers read; returns [(name, path)]."""
    sources = []
    for rel in PHOTOS:
        path = os.path.join(CORPUS, rel)
        if os.path.exists(path):
            name = os.path.splitext(os.path.basename(rel))[0] + ".ppm"
            Image.open(path).convert("RGB").save(os.path.join(folder, name))
            sources.append((name, os.path.join(folder, name)))
    made = os.path.join(folder, "made")
    os.makedirs(made)
    for name, (path, _) in sorted(write_synthetics(made).items()):
        im = Image.open(path)
        im.seek(0)
        stem = os.path.splitext(name)[0] + "_" + os.path.splitext(name)[1][1:]
        if im.mode == "RGBA":
            target = os.path.join(folder, stem + ".pam")
            write_pam(target, np.asarray(im))
        else:
            ext = {"1": ".pbm", "L": ".pgm", "P": ".bmp"}.get(im.mode, ".ppm")
            target = os.path.join(folder, stem + ext)
            (im if im.mode in ("1", "L", "P") else im.convert("RGB")).save(target)
        sources.append((os.path.basename(target), target))
    return sources


def compare_matrix(hosts, sources, work, jobs):
    cases = [(name, path, colors, kind, rle)
             for name, path in sources
             for colors in (2, 16, 256, 24)
             for kind in ("win3", "os2")
             for rle in (False, True)]

    def run(case):
        name, path, colors, kind, rle = case
        opts = ["--colors", str(colors), f"--{kind}", "--rle" if rle else "--no-rle"]
        stem = os.path.join(work, f"{name}_{colors}_{kind}_{int(rle)}")
        lw = hosts.linux(path, stem + ".linux.bmp", *opts)
        ww = hosts.windows(path, stem + ".windows.bmp", *opts)
        what = f"{name} {' '.join(opts)}"
        if lw.returncode != 0:
            return f"{what}: the Linux host failed: {lw.stderr.decode(errors='replace')}"
        if ww.returncode != 0:
            return f"{what}: the Windows host failed ({ww.returncode}): " + \
                ww.stderr.decode(errors="replace")
        a = open(stem + ".linux.bmp", "rb").read()
        b = open(stem + ".windows.bmp", "rb").read()
        if a != b:
            at = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]), min(len(a), len(b)))
            return f"{what}: files differ ({len(a)} and {len(b)} bytes, first at {at})"
        return None

    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        problems = [p for p in pool.map(run, cases) if p]
    return len(cases), problems


def compare_bad_inputs(hosts, work):
    src = os.path.join(work, "bad")
    os.makedirs(src)
    good = os.path.join(src, "f.ppm")
    Image.fromarray(letter_f(48, 34)).save(good)

    def write(name, data):
        p = os.path.join(src, name)
        with open(p, "wb") as f:
            f.write(data)
        return p

    bad_profile = os.path.join(src, "bad.ini")
    with open(bad_profile, "w") as f:
        f.write("[qorvu]\n~Mode=Bad\nBad=qorvu.1\n\n[Bad]\nDriver=qorvu.1\nFile Type=331\n"
                "Compression Mode=224\nColor Format=216\nColor Mode=103\n"
                "Resolution Mode=309\nX Resolution=96\nY Resolution=96\nSize Mode=602\n"
                "Width=6.67\nHeight=5\nLine Mode=119\n")
    ppm = open(good, "rb").read()
    out = os.path.join(src, "x.bmp")
    long_dir = os.path.join(src, *(["d" * 60] * 5))
    os.makedirs(long_dir)
    long_source = os.path.join(long_dir, "f.ppm")
    shutil.copy(good, long_source)
    rows = [  # what, source, output, profile file
        ("missing source", os.path.join(src, "nothing.ppm"), out, None),
        ("a directory as source", src, out, None),
        ("a 300-character source path (refused before the export: no code)", long_source, out,
         None),
        ("unknown format", write("unknown.ppm", b"this is not a picture at all\n" * 20), out,
         None),
        ("truncated PPM", write("truncated.ppm", ppm[: len(ppm) // 2]), out, None),
        ("zero-width PPM", write("zero.ppm", b"P6\n0 12\n255\n"), out, None),
        ("truncated BMP", write("truncated.bmp", b"BM" + b"\0" * 40), out, None),
        ("colour format 216", good, out, bad_profile),
        ("output folder does not exist", good, os.path.join(src, "no", "x.bmp"), None),
    ]
    problems = []
    for what, source, output, profile in rows:
        results = []
        for host, run in (("Linux", hosts.linux), ("Windows", hosts.windows)):
            r = run(source, output, profile=profile)
            m = CODE.search(r.stderr.decode(errors="replace"))
            results.append((r.returncode, m.group(1) if m else None))
            if os.path.exists(output):
                problems.append(f"{what}: the {host} host left {output}")
                os.remove(output)
        left = [n for n in os.listdir(src) if n.startswith(".qv")]
        if left:
            problems.append(f"{what}: temporary files left: {left}")
        coded = "no code" not in what
        if results[0] != results[1] or results[0][0] != 1 or (results[0][1] is None) == coded:
            problems.append(f"{what}: Linux (status, code) {results[0]}, Windows {results[1]}")
    return len(rows), problems


def compare_stdout(hosts, sources, work):
    name, path = sources[0]
    opts = ["--colors", "256", "--rle"]
    lw = hosts.linux(path, os.path.join(work, "stdout.linux.bmp"), *opts)
    ww = hosts.windows(path, "-", *opts)
    if lw.returncode != 0 or ww.returncode != 0:
        return [f"stdout: exit statuses {lw.returncode} and {ww.returncode}"]
    if open(os.path.join(work, "stdout.linux.bmp"), "rb").read() != ww.stdout:
        return [f"stdout: {name} written to standard output differs ({len(ww.stdout)} bytes)"]
    return []


def compare_vector(hosts, sources, work, data):
    """The vector path: the first photograph and some metafiles, at 24 and 256 colours."""
    files = [path for _, path in sources[:1]]
    files += [p for p in (os.path.join(CORPUS, rel) for rel in VECTOR_WMFS) if os.path.exists(p)]
    files.append(os.path.join(data, "wmf", "shapes.wmf"))
    problems, measured = [], []
    for path in files:
        for colors in (24, 256):
            opts = ["--vector", "--colors", str(colors)]
            stem = os.path.join(work, f"vector_{os.path.basename(path)}_{colors}")
            lw = hosts.linux(path, stem + ".linux.bmp", *opts)
            ww = hosts.windows(path, stem + ".windows.bmp", *opts)
            what = f"{os.path.basename(path)} {' '.join(opts)}"
            if lw.returncode != 0 or ww.returncode != 0:
                problems.append(f"{what}: exit statuses {lw.returncode} and {ww.returncode}")
                continue
            a = Image.open(stem + ".linux.bmp")
            b = Image.open(stem + ".windows.bmp")
            if a.size != b.size or a.mode != b.mode:
                problems.append(f"{what}: {a.size} {a.mode} and {b.size} {b.mode}")
                continue
            diff = np.abs(np.asarray(a.convert("RGB")).astype(int) -
                          np.asarray(b.convert("RGB")).astype(int)).max(axis=2)
            share = float((diff > 0).mean())
            measured.append(f"{what}: {100 * share:.2f}%")
            if share > VECTOR_TOLERANCE:
                problems.append(f"{what}: {100 * share:.1f}% of the pixels differ")
    return measured, problems


def comparison_args():
    """The options of a comparison with the Linux host; None (after saying so) when
    there is no Linux host to compare with."""
    ap = argparse.ArgumentParser()
    ap.add_argument("--windows-qorvu", required=True)
    ap.add_argument("--linux-qorvu", required=True)
    ap.add_argument("--profile", required=True, help="the shipped profile file")
    ap.add_argument("--work", required=True)
    ap.add_argument("--data", required=True, help="tests/data")
    ap.add_argument("--jobs", type=int, default=8)
    args = ap.parse_args()
    if not os.path.exists(args.linux_qorvu):
        print(f"SKIP: no Linux host at {args.linux_qorvu} (build it with scripts/build)")
        return None
    return args


def main():
    args = comparison_args()
    if args is None:
        return 77
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    profile = os.path.join(args.work, "profiles.ini")
    shutil.copy(args.profile, profile)
    hosts = Hosts(args.windows_qorvu, args.linux_qorvu, args.work, profile)
    sources = write_sources(args.work)

    count, problems = compare_matrix(hosts, sources, args.work, args.jobs)
    bad_count, bad_problems = compare_bad_inputs(hosts, args.work)
    problems += bad_problems + compare_stdout(hosts, sources, args.work)
    measured, vector_problems = compare_vector(hosts, sources, args.work, args.data)
    problems += vector_problems
    photos = sum(1 for n, _ in sources if not n.startswith(("f", "runs", "gray", "pal", "alpha",
                                                             "bilevel")))
    print(f"{count} exports of {len(sources)} sources ({photos} photographs), "
          f"{bad_count} bad inputs, display {hosts.linux_env['QORVU_DISPLAY']}")
    print("vector path, pixels that differ between the platforms' GDI:")
    for m in measured:
        print("  " + m)
    for p in problems:
        print("FAIL:", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
