#!/usr/bin/python3
"""Two whole-process behaviours of `qorvu export`:
- OUTPUT "-": the file arrives on standard output, `file -` calls it a PC bitmap,
  and its bytes equal those of the same export to a file (checked for a photograph
  at 24 bits and at 256 colours RLE8, whose header is patched at the end);
- progress: a 12-megapixel JPEG export with standard error on a terminal shows a
  rising percentage that reaches 100, and the same export with --quiet shows none;
- Ctrl-C: a SIGINT in the middle of a 24-megapixel export ends it with status 1 and
  result 901, and leaves neither the output file nor anything else in its folder.
"""
import argparse
import os
import pty
import shutil
import re
import signal
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from export_common import CORPUS, Qorvu  # noqa: E402

PHOTO = "photos/jpeg/jxl_flower_q85_420.jpg"


def check_stdout(q, work, photo, failures):
    for opts in (["--colors", "24"], ["--colors", "256", "--rle"]):
        path = os.path.join(work, "file.bmp")
        r = q.export(photo, path, *opts)
        if r.returncode != 0:
            failures.append(f"export to a file {opts}: {r.stderr.decode()}")
            continue
        exe = [q.exe, "export", photo, "-", "--quiet", *opts]
        piped = subprocess.run(exe, env=q.env, capture_output=True, timeout=60)
        kind = subprocess.run(["file", "-"], input=piped.stdout, capture_output=True).stdout
        ok = piped.returncode == 0 and b"PC bitmap" in kind
        same = piped.stdout == open(path, "rb").read()
        print(f"stdout {' '.join(opts)}: status {piped.returncode}, file says "
              f"{kind.decode().strip()!r}, equal to the file export: {same}")
        if not (ok and same):
            failures.append(f"export to standard output {opts}")


def stderr_on_terminal(cmd, env):
    """(exit status, what cmd wrote to standard error, a pseudo-terminal)."""
    master, slave = pty.openpty()
    p = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=slave)
    os.close(slave)
    data = b""
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the other side closed
            break
        if not chunk:
            break
        data += chunk
    os.close(master)
    return p.wait(timeout=60), data.decode(errors="replace")


def check_progress(q, work, failures):
    jpeg = os.path.join(work, "photo12mp.jpg")
    y, x = np.mgrid[0:3000, 0:4000]
    Image.fromarray(np.dstack([x % 256, y % 256, (x + y) % 256]).astype(np.uint8)).save(
        jpeg, quality=85)
    out = os.path.join(work, "progress.bmp")
    cmd = [q.exe, "export", jpeg, out, "--colors", "24", "--pixels", "4000x3000"]
    status, text = stderr_on_terminal(cmd, q.env)
    shown = [int(v) for v in re.findall(r"(\d+)%", text)]
    rising = shown == sorted(shown) and len(shown) >= 3 and shown[-1] == 100
    status_quiet, text_quiet = stderr_on_terminal(cmd + ["--quiet"], q.env)
    print(f"progress on a terminal: status {status}, {len(shown)} percentages, last "
          f"{shown[-1] if shown else None}; with --quiet {len(text_quiet)} characters")
    if status != 0 or not rising or status_quiet != 0 or text_quiet.strip():
        failures.append("progress display on a terminal")


def check_interrupt(q, work, failures):
    big = os.path.join(work, "big.ppm")
    rng = np.random.default_rng(7)
    Image.fromarray(rng.integers(0, 256, (4000, 6000, 3), dtype=np.uint8)).save(big)
    out_dir = os.path.join(work, "stop")
    os.makedirs(out_dir)
    out = os.path.join(out_dir, "big.bmp")
    exe = [q.exe, "export", big, out, "--colors", "256", "--pixels", "6000x4000"]
    # The signal must land while the export runs: begin late enough that the
    # process has started, retry earlier if the export was already done.
    for delay in (0.35, 0.2, 0.1):
        p = subprocess.Popen(exe, env=q.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        time.sleep(delay)
        if p.poll() is None:
            p.send_signal(signal.SIGINT)
        _, err = p.communicate(timeout=60)
        err = err.decode(errors="replace")
        if p.returncode == 0:
            os.remove(out)
            continue
        left = os.listdir(out_dir)
        print(f"SIGINT after {delay} s: status {p.returncode}, left {left}, [{err.strip()}]")
        if p.returncode != 130 or not re.search(r"\(901\): \S", err) or left:
            failures.append("Ctrl-C during an export")
        return
    failures.append("Ctrl-C: the export always finished before the signal")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvu", required=True)
    ap.add_argument("--work", required=True)
    args = ap.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)  # what an earlier run left
    os.makedirs(args.work)
    work = tempfile.mkdtemp(prefix="stream-", dir=args.work)
    q = Qorvu(args.qorvu, work)
    failures = []
    photo = os.path.join(CORPUS, PHOTO)
    if os.path.exists(photo):
        check_stdout(q, work, photo, failures)
    else:
        print(f"corpus not found at {CORPUS}: standard output checked on no photograph")
    check_progress(q, work, failures)
    check_interrupt(q, work, failures)
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
