#!/usr/bin/python3
"""hostile_memory.py: peak memory and time of exports of tiny files that decode to
huge pictures, for the memory-budget figures.

  hostile_memory.py QORVU [WORK] [-- EXPORT OPTIONS...]

Writes a 16000 x 16000 progressive JPEG, a single-strip deflate TIFF and a PNG of
the same size into WORK (a temporary folder by default), adds the corpus's huge
pictures (odd/huge, when QORVU_CORPUS or ../shared/corpus has them), exports each
to a 480 x 480 BMP (or with the options given) and prints one row per file: its
size, the exit status and result code, the peak resident memory of the export
process and its time.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, "..", "tests", "export"))
from big_sources import write_deflate_tiff, write_png, write_progressive_jpeg  # noqa: E402


def run(exe, source, out, options, env):
    start = time.monotonic()
    p = subprocess.Popen([exe, "export", source, out, "--quiet", *options], env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    err = p.stderr.read().decode(errors="replace")
    _, status, usage = os.wait4(p.pid, 0)
    seconds = time.monotonic() - start
    code = re.search(r"export failed \((-?\d+)\)", err)
    return (os.waitstatus_to_exitcode(status), code.group(1) if code else "-",
            usage.ru_maxrss / 1024.0, seconds)


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    exe = argv[1]
    rest = argv[2:]
    options = ["--pixels", "480x480"]
    if "--" in rest:
        options = rest[rest.index("--") + 1:]
        rest = rest[:rest.index("--")]
    work = rest[0] if rest else tempfile.mkdtemp(prefix="hostile-")
    os.makedirs(work, exist_ok=True)
    sources = []
    for name, make in (("progressive16000.jpg", write_progressive_jpeg),
                       ("deflate16000.tif", write_deflate_tiff), ("rgb16000.png", write_png)):
        path = os.path.join(work, name)
        if not os.path.exists(path):
            make(path, 16000, 16000)
        sources.append(path)
    corpus = os.environ.get("QORVU_CORPUS") or os.path.join(HERE, "..", "..", "shared", "corpus")
    huge = os.path.join(corpus, "odd", "huge")
    if os.path.isdir(huge):
        sources += [os.path.join(huge, f) for f in sorted(os.listdir(huge))]
    env = dict(os.environ)
    env["QORVU_WINDIR"] = tempfile.mkdtemp(prefix="windir-", dir=work)
    env["QORVU_DISPLAY"] = "1920x1080@96:32"
    print("%-32s %10s %5s %6s %9s %7s" % ("file", "bytes", "exit", "code", "peak MB", "s"))
    for src in sources:
        out = os.path.join(work, "out.bmp")
        status, code, peak, seconds = run(exe, src, out, options, env)
        print("%-32s %10d %5d %6s %9.0f %7.2f" % (os.path.basename(src), os.path.getsize(src),
                                                 status, code, peak, seconds))
        if os.path.exists(out):
            os.remove(out)
    if not rest:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
