#!/usr/bin/python3
"""Metafile exports that must fail cleanly.

- Ctrl-C: a SIGINT while a large metafile plays (8000 x 8000 pixels) ends the export
  with status 1 and result 901 (stopped) or 300 (the driver's stop), and leaves
  nothing in the output folder.
- Damaged metafiles: chosen files of the corrupt corpus end with status 1, a result
  code in the message and no output file; every other file of that folder either
  fails the same clean way or gives a BMP that Pillow reads.

    vector_faults.py --qorvu EXE --work DIR

Exits 77 (skipped) when the corpus is absent.
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import time

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "export"))
from export_common import CORPUS, Qorvu  # noqa: E402

BIG = "libreoffice/odk__examples__basic__forms_and_controls__burger.wmf"
# file: the code its fault gives.
DAMAGED = {
    "libreoffice_fail_CVE-2005-4560-1.wmf": 6003,  # a record past the end of the file
    "libreoffice_fail_CVE-2007-1238-1.wmf": 6003,  # a record below 3 words
    "libreoffice_fail_RC4-hang-2.wmf": 6002,  # no metafile header at all
    "libreoffice_fail_seek-1.wmf": 6003,
    "libreoffice_pass_CVE-2006-4071-1.wmf": 6004,  # no window, nothing with a size
}
CODE = re.compile(r"\((\d+)\): \S")


def check_interrupt(q, work, failures):
    big = os.path.join(CORPUS, "wmf", BIG)
    if not os.path.exists(big):
        print(f"skipped the interrupt: {big} is absent")
        return
    out_dir = os.path.join(work, "stop")
    os.makedirs(out_dir)
    out = os.path.join(out_dir, "big.bmp")
    exe = [q.exe, "export", big, out, "--colors", "24", "--pixels", "8000x8000"]
    # The signal must land during the playback: late enough that the process has
    # started, earlier again when the export was already done.
    for delay in (0.5, 0.3, 0.15):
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
        m = CODE.search(err)
        print(f"SIGINT after {delay} s: status {p.returncode}, left {left}, [{err.strip()}]")
        # A stop ends like a shell's interrupted command (130); a code of its own, 1.
        want = 130 if m is not None and m.group(1) == "901" else 1
        if p.returncode != want or m is None or m.group(1) not in ("901", "300") or left:
            failures.append("Ctrl-C during a metafile export")
        return
    failures.append("Ctrl-C: the export always finished before the signal")


def check_damaged(q, work, failures):
    folder = os.path.join(CORPUS, "corrupt", "wmf")
    if not os.path.isdir(folder):
        print(f"skipped the damaged files: {folder} is absent")
        return
    out_dir = os.path.join(work, "damaged")
    os.makedirs(out_dir)
    for name in sorted(os.listdir(folder)):
        out = os.path.join(out_dir, name + ".bmp")
        r = q.export(os.path.join(folder, name), out, timeout=60)
        err = r.stderr.decode(errors="replace").strip()
        m = CODE.search(err)
        code = int(m.group(1)) if m else None
        want = DAMAGED.get(name)
        if r.returncode == 0:
            ok = want is None and os.path.exists(out)
            if ok:
                with Image.open(out) as im:
                    im.load()
                os.remove(out)
            verdict = "exported"
        else:
            ok = r.returncode == 1 and code is not None and not os.listdir(out_dir) and \
                (want is None or code == want)
            verdict = f"status {r.returncode}, code {code}"
        print(f"{'ok  ' if ok else 'FAIL'} {name}: {verdict} [{err}]")
        if not ok:
            failures.append(name)
            for left in os.listdir(out_dir):
                os.remove(os.path.join(out_dir, left))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvu", required=True)
    ap.add_argument("--work", required=True)
    args = ap.parse_args()
    if not os.path.isdir(CORPUS):
        print(f"skipped: no corpus at {CORPUS}")
        return 77
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    q = Qorvu(args.qorvu, args.work)
    failures = []
    check_interrupt(q, args.work, failures)
    check_damaged(q, args.work, failures)
    if failures:
        print("failed: " + "; ".join(failures))
        return 1
    shutil.rmtree(args.work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
