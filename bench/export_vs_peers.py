#!/usr/bin/python3
"""Whole-process timing of `qorvu export` beside other BMP writers.

    bench/export_vs_peers.py [--qorvu build/out/qorvu] [--runs 5] [--input ppm,jpeg]

The input is a 12-megapixel photograph (4000 x 3000), made once with Pillow from
the corpus's largest photograph (cropped to 4:3, enlarged with Lanczos) and
written as binary PPM and as JPEG into a temporary folder. Six tasks:
  a  24 bits at the source size        d  bi-level, dithered
  b  256 colours, no dithering          e  256 colours, RLE8
  c  16 colours, dithered               f  nearest-neighbour shrink to 50 %, 24 bits
Each command runs --runs times under /usr/bin/time -v; the table gives the median
wall time (measured around the whole command, a few milliseconds of shell start
included) and the largest "Maximum resident set size" of its processes, and each tool's ratio to
the fastest peer (qorvu and the `cat` floor are not peers). Every tool runs
single-threaded (thread limits in its options and the environment). A peer that
is not installed, or that cannot do a task, is left out of that task's row.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

CORPUS = os.environ.get("QORVU_CORPUS") or "/work/shared/corpus"
PHOTO = "photos/jpeg/sharp_2569067123_aca715a2ee_o.jpg"
WIDTH, HEIGHT = 4000, 3000
PY = "/usr/bin/python3"

ENV = dict(os.environ, OMP_NUM_THREADS="1", MAGICK_THREAD_LIMIT="1", OMP_THREAD_LIMIT="1")

# Pillow one-liners: {i} input, {o} output.
PIL_TASKS = {
    "a": "im.save(o)",
    "b": "im.quantize(256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE).save(o)",
    "c": "im.quantize(16, method=Image.Quantize.MEDIANCUT, "
         "dither=Image.Dither.FLOYDSTEINBERG).save(o)",
    "d": "im.convert('1').save(o)",
    "f": "im.resize((im.width // 2, im.height // 2), Image.Resampling.NEAREST).save(o)",
}
MAGICK = {
    "a": "-type truecolor",
    "b": "+dither -colors 256",
    "c": "-dither FloydSteinberg -colors 16",
    "d": "-dither FloydSteinberg -monochrome",
    "e": "+dither -colors 256 -compress RLE",
    "f": "-sample 50%",
}
FFMPEG = {
    "a": "-pix_fmt bgr24",
    "b": "-vf 'split[x][y];[x]palettegen=max_colors=256:stats_mode=full[p];"
         "[y][p]paletteuse=dither=none' -pix_fmt pal8",
    "c": "-vf 'split[x][y];[x]palettegen=max_colors=16:reserve_transparent=0[p];"
         "[y][p]paletteuse=dither=floyd_steinberg' -pix_fmt pal8",
    "d": "-vf format=gray,format=monob -sws_dither ed -pix_fmt monob",
    "f": "-vf scale=iw/2:ih/2:flags=neighbor -pix_fmt bgr24",
}
GM = dict(MAGICK, c="-dither -colors 16", d="-dither -monochrome")
# netpbm pipelines from a PNM on standard input. pnmquant is left out of task c:
# choosing 16 colours takes it about a minute on this picture.
NETPBM = {
    "a": "ppmtobmp",
    "b": "pnmquant -nofloyd 256 2>/dev/null | ppmtobmp",
    "d": "ppmtopgm | pamditherbw -fs | ppmtobmp",
    "f": "pamscale -nomix 0.5 | ppmtobmp",
}
QORVU = {
    "a": ["--colors", "24"],
    "b": ["--colors", "256", "--no-rle"],
    "c": ["--colors", "16", "--no-rle"],
    "d": ["--colors", "2"],
    "e": ["--colors", "256", "--rle"],
    "f": ["--colors", "24", "--pixels", f"{WIDTH // 2}x{HEIGHT // 2}"],
}
TASKS = {"a": "24-bit, source size", "b": "256 colours, no dither", "c": "16 colours, dithered",
         "d": "bi-level, dithered", "e": "256 colours, RLE8", "f": "nearest 50 %, 24-bit"}
# Targets: the largest ratio of qorvu's time to the fastest peer's.
TARGET = {"a": 0.5, "b": 0.33, "c": 0.5, "d": 0.67, "e": 0.33, "f": 0.67}
FLOOR_TARGET = 3.0  # task a: at most this many times the cat floor
MEMORY_TARGET_MB = 2.5 * WIDTH * HEIGHT * 3 / 1e6


def q(s):
    return "'" + s.replace("'", "'\\''") + "'"


def commands(task, src, out, qorvu, windir, kind):
    """{tool: shell command} for one task."""
    c = {}
    opts = QORVU[task]
    if "--pixels" not in opts:
        opts = opts + ["--pixels", f"{WIDTH}x{HEIGHT}"]
    c["qorvu"] = (f"QORVU_WINDIR={q(windir)} {q(qorvu)} export {q(src)} {q(out)} --quiet " +
                  " ".join(q(o) for o in opts))
    if task in PIL_TASKS:
        code = ("from PIL import Image; import sys; i, o = sys.argv[1:]; "
                "im = Image.open(i); im.load(); " + PIL_TASKS[task])
        c["Pillow"] = f"{PY} -c {q(code)} {q(src)} {q(out)}"
    if shutil.which("convert"):
        c["ImageMagick"] = f"convert -limit thread 1 {q(src)} {MAGICK[task]} BMP3:{q(out)}"
    if shutil.which("gm"):
        c["GraphicsMagick"] = f"gm convert {q(src)} {GM[task]} BMP3:{q(out)}"
    if shutil.which("ffmpeg") and task in FFMPEG:
        c["ffmpeg"] = (f"ffmpeg -v error -threads 1 -filter_threads 1 -y -i {q(src)} "
                       f"{FFMPEG[task]} -threads 1 {q(out)}")
    if shutil.which("ppmtobmp") and task in NETPBM:
        reader = "cat" if kind == "ppm" else "jpegtopnm 2>/dev/null"
        c["netpbm"] = f"{reader} < {q(src)} | {NETPBM[task]} > {q(out)}"
    if task == "a":
        c["cat (floor)"] = f"cat {q(src)} > {q(out)}"
    return c


def measure(cmd, runs):
    """(median seconds, peak MB) or None when the command fails."""
    times, peak = [], 0
    for _ in range(runs):
        start = time.perf_counter()
        r = subprocess.run(["/usr/bin/time", "-v", "bash", "-o", "pipefail", "-c", cmd], env=ENV,
                           capture_output=True, text=True)
        times.append(time.perf_counter() - start)
        if r.returncode != 0:
            sys.stderr.write(f"failed: {cmd}\n{r.stderr[-800:]}\n")
            return None
        peak = max(peak, int(re.search(r"Maximum resident set size.*: (\d+)", r.stderr)
                             .group(1)))
    return statistics.median(times), peak / 1024


def make_input(folder):
    from PIL import Image
    im = Image.open(os.path.join(CORPUS, PHOTO)).convert("RGB")
    w, h = im.size
    if w * 3 > h * 4:
        cw = h * 4 // 3
        im = im.crop(((w - cw) // 2, 0, (w - cw) // 2 + cw, h))
    else:
        ch = w * 3 // 4
        im = im.crop((0, (h - ch) // 2, w, (h - ch) // 2 + ch))
    im = im.resize((WIDTH, HEIGHT), Image.Resampling.LANCZOS)
    paths = {"ppm": os.path.join(folder, "photo12mp.ppm"),
             "jpeg": os.path.join(folder, "photo12mp.jpg")}
    im.save(paths["ppm"])
    im.save(paths["jpeg"], quality=90)
    return paths


def main():
    ap = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--qorvu", default=os.path.join(here, "..", "build", "out", "qorvu"))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--input", default="ppm,jpeg")
    ap.add_argument("--tasks", default="abcdef")
    args = ap.parse_args()
    if not os.path.exists(os.path.join(CORPUS, PHOTO)):
        print(f"the corpus photograph {PHOTO} is not under {CORPUS}")
        return 1
    folder = tempfile.mkdtemp(prefix="qorvu-bench-")
    try:
        windir = os.path.join(folder, "windir")
        os.makedirs(windir)
        inputs = make_input(folder)
        out = os.path.join(folder, "out.bmp")
        print(f"input {WIDTH} x {HEIGHT}; {args.runs} runs each; median s / peak MB; "
              "ratio = time / fastest peer")
        missed = []
        for kind in args.input.split(","):
            print(f"\n== {kind.upper()} input ==")
            print(f"{'task':24} {'tool':16} {'seconds':>8} {'MB':>7} {'ratio':>7}")
            for task in args.tasks:
                rows = {}
                for tool, cmd in commands(task, inputs[kind], out, args.qorvu, windir,
                                          kind).items():
                    m = measure(cmd, args.runs)
                    if m:
                        rows[tool] = m
                peers = [v[0] for t, v in rows.items() if t not in ("qorvu", "cat (floor)")]
                fastest = min(peers) if peers else None
                for tool, (sec, mb) in sorted(rows.items(), key=lambda kv: kv[1][0]):
                    ratio = f"{sec / fastest:.2f}" if fastest else "-"
                    print(f"{task + ' ' + TASKS[task]:24} {tool:16} {sec:8.3f} {mb:7.0f} "
                          f"{ratio:>7}")
                if "qorvu" in rows and fastest:
                    sec, mb = rows["qorvu"]
                    if sec / fastest > TARGET[task]:
                        missed.append(f"{kind} {task}: {sec / fastest:.2f}x the fastest peer, "
                                      f"target {TARGET[task]}x")
                    if task == "a" and "cat (floor)" in rows and \
                            sec / rows["cat (floor)"][0] > FLOOR_TARGET and kind == "ppm":
                        missed.append(f"{kind} a: {sec / rows['cat (floor)'][0]:.1f}x the cat "
                                      f"floor, target {FLOOR_TARGET}x")
                    if mb > MEMORY_TARGET_MB:
                        missed.append(f"{kind} {task}: peak {mb:.0f} MB, target "
                                      f"{MEMORY_TARGET_MB:.0f} MB")
        print("\ntargets missed:" if missed else "\nevery target met")
        for m in missed:
            print("  " + m)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
