#!/usr/bin/python3
"""Whole-process timing of `qorvu export` of metafiles beside other metafile renderers.

    bench/wmf_vs_peers.py [--qorvu build/out/qorvu] [--runs 5] [--dpi 96,300,600]

A few real clip-art metafiles of the corpus ($QORVU_CORPUS/wmf) are rendered at
each resolution at their own size:
  qorvu    `qorvu export X.wmf out.bmp --colors 24 --size source --resolution N`
           (the vector path: the metafile is played at the output size, 24 bits)
  wmf2gd   `wmf2gd -t png --maxwidth=W --maxheight=H --maxsize`, W x H being the
           size qorvu wrote, so both render the same number of pixels
  convert  `convert -density N X.wmf out.png` when ImageMagick reads WMF here (its
           own rounding of the size may differ by a pixel; the size it gave is shown)
Each command runs --runs times under /usr/bin/time -v; the table gives the median
wall time (around the whole command, process start and `time` included) and the largest "Maximum
resident set size". Every tool runs single-threaded. A tool that is not installed,
fails on a file or takes longer than a minute on it is shown as such.
"""
import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

CORPUS = os.environ.get("QORVU_CORPUS") or "/work/shared/corpus"
FILES = {  # label: file under wmf/
    "burger": "libreoffice/odk__examples__basic__forms_and_controls__burger.wmf",
    "dbggfx0": "hughbe_MetafileReader/libreoffice__libreoffice_dbggfx0.wmf",
    "sample": "libwmf/examples__sample.wmf",
    "drawing": "pillow/Tests__images__drawing.wmf",
}
ENV = dict(os.environ, OMP_NUM_THREADS="1", MAGICK_THREAD_LIMIT="1", OMP_THREAD_LIMIT="1")


TIMEOUT = 60  # seconds; a renderer that takes longer on a file is shown as timed out


def timed(cmd, env):
    """(wall seconds, max RSS in KB) of one run; "failed" or "timed out" otherwise."""
    # A session of its own, so that a timeout ends the renderer as well as `time`.
    start = time.perf_counter()  # time -v reports wall time only to 10 ms
    p = subprocess.Popen(["/usr/bin/time", "-v", *cmd], env=env, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, start_new_session=True)
    try:
        _, err = p.communicate(timeout=TIMEOUT)
        wall = time.perf_counter() - start
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        p.communicate()
        return "timed out"
    if p.returncode != 0:
        return "failed"
    err = err.decode(errors="replace")
    rss = re.search(r"Maximum resident set size \(kbytes\): (\d+)", err)
    return wall, int(rss.group(1))


def measure(cmd, runs, env=ENV):
    got = []
    for _ in range(runs):
        got.append(timed(cmd, env))
        if isinstance(got[-1], str):
            return got[-1]
    return statistics.median(g[0] for g in got), max(g[1] for g in got)


def image_size(path):
    r = subprocess.run(["identify", "-format", "%wx%h", path], capture_output=True, text=True)
    return r.stdout.strip() if r.returncode == 0 else "?"


def magick_reads_wmf():
    if shutil.which("convert") is None:
        return False
    r = subprocess.run(["convert", "-list", "format"], capture_output=True, text=True)
    return re.search(r"^\s*WMF\*?\s+\S+\s+r", r.stdout, re.M) is not None


def cell(m):
    return m if isinstance(m, str) else f"{m[0] * 1000:8.1f} ms {m[1] / 1024:6.0f} MB"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvu", default="build/out/qorvu")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--dpi", default="96,300,600")
    args = ap.parse_args()
    files = [(label, os.path.join(CORPUS, "wmf", f)) for label, f in FILES.items()]
    files = [(label, f) for label, f in files if os.path.exists(f)]
    if not files:
        print(f"no metafiles found under {CORPUS}/wmf")
        return 1
    have_gd = shutil.which("wmf2gd") is not None
    have_magick = magick_reads_wmf()
    if not have_gd:
        print("wmf2gd is not installed: its column is left out")
    if not have_magick:
        print("ImageMagick cannot read WMF here: its column is left out")
    work = tempfile.mkdtemp(prefix="wmfbench-")
    env = dict(ENV, QORVU_WINDIR=os.path.join(work, "windir"), QORVU_DISPLAY="1920x1080@96:32")
    os.makedirs(env["QORVU_WINDIR"])
    print(f"median of {args.runs} runs, wall time and peak resident memory\n")
    print(f"{'file':<8} {'dpi':>4} {'pixels':>11}  {'qorvu':>18}  {'wmf2gd':>18}  "
          f"{'convert':>18} {'(its size)':>11}")
    try:
        for name, wmf in files:
            timed_out = set()  # a tool that timed out is not run at a higher resolution
            for dpi in (int(d) for d in args.dpi.split(",")):
                bmp = os.path.join(work, "q.bmp")
                q = measure([args.qorvu, "export", wmf, bmp, "--quiet", "--colors", "24",
                             "--size", "source", "--resolution", str(dpi)], args.runs, env)
                size = image_size(bmp) if not isinstance(q, str) else "?"
                row = f"{name:<8} {dpi:>4} {size:>11}  {cell(q):>18}"
                if have_gd and size != "?":
                    w, h = size.split("x")
                    g = "timed out" if "gd" in timed_out else measure(["wmf2gd", "-t", "png", f"--maxwidth={w}", f"--maxheight={h}",
                                 "--maxsize", "-o", os.path.join(work, "g.png"), wmf], args.runs)
                    row += f"  {cell(g):>18}"
                    if g == "timed out":
                        timed_out.add("gd")
                else:
                    row += f"  {'-':>18}"
                if have_magick:
                    png = os.path.join(work, "m.png")
                    m = "timed out" if "magick" in timed_out else \
                        measure(["convert", "-density", str(dpi), wmf, png], args.runs)
                    if m == "timed out":
                        timed_out.add("magick")
                    row += f"  {cell(m):>18} {image_size(png) if not isinstance(m, str) else '':>11}"
                print(row, flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
