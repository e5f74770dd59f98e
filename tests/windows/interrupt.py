#!/usr/bin/python3
"""Ctrl-C in the Windows host: a SIGINT to `wine qorvu.exe export` in the middle of
a 24-megapixel export reaches the console control handler of the export's status
context and ends the export with status 130 and result 901, leaving neither the
output file nor anything else in its folder. The signal goes once the export is
seen running (its output's temporary file in the output folder), however long wine
takes to start; when no try catches it running, the test fails and says so.
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import time

import numpy as np
from PIL import Image


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--windows-qorvu", required=True)
    ap.add_argument("--work", required=True)
    args = ap.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    big = os.path.join(args.work, "big.ppm")
    rng = np.random.default_rng(7)
    Image.fromarray(rng.integers(0, 256, (4000, 6000, 3), dtype=np.uint8)).save(big)
    out_dir = os.path.join(args.work, "stop")
    os.makedirs(out_dir)
    out = os.path.join(out_dir, "big.bmp")
    cmd = ["wine", args.windows_qorvu, "export", windows_path(big), windows_path(out),
           "--colors", "256", "--pixels", "6000x4000"]
    env = dict(os.environ, WINEDEBUG="-all")
    # The signal goes when the export is seen running: its output stream's scratch
    # file has appeared in the output folder. Wine's start may take from a second to
    # half a minute, so no fixed delay can tell that.
    for attempt in range(1, ATTEMPTS + 1):
        p = subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        started = time.monotonic()
        seen, name = wait_for_scratch(p, out_dir, started)
        if seen is not None:
            p.send_signal(signal.SIGINT)
        elif p.poll() is None:
            p.kill()
            p.communicate()
            print(f"FAIL: no scratch file appeared within {START_LIMIT} s of the start")
            return 1
        try:
            _, err = p.communicate(timeout=START_LIMIT)
        except subprocess.TimeoutExpired:
            p.kill()
            p.communicate()
            print(f"FAIL: the export did not end within {START_LIMIT} s of the signal")
            return 1
        err = err.decode(errors="replace").strip()
        left = os.listdir(out_dir)
        if seen is None:
            print(f"try {attempt}: the export ended (status {p.returncode}) after "
                  f"{time.monotonic() - started:.1f} s before its scratch file was seen; "
                  f"left {left}, [{err}]")
            clear(out_dir)
            continue
        print(f"try {attempt}: SIGINT {seen:.2f} s after the start, on {name}: "
              f"status {p.returncode}, left {left}, [{err}]")
        if p.returncode == 0 and left == ["big.bmp"]:
            clear(out_dir)  # the signal came after the commit: the file is whole
            continue
        if p.returncode != 130 or not re.search(r"\(901\): \S", err) or left:
            print("FAIL: Ctrl-C during an export")
            return 1
        return 0
    print(f"FAIL: could not catch the export running in {ATTEMPTS} tries, so Ctrl-C "
          "was not tested (see the lines above)")
    return 1


ATTEMPTS = 3
START_LIMIT = 240  # seconds for wine's start plus the export, and for its end


def wait_for_scratch(p, out_dir, started):
    """(seconds from the start, name) of the first file that appeared in out_dir
    while p ran; (None, None) when p ended first or nothing came within START_LIMIT."""
    while time.monotonic() - started < START_LIMIT:
        if p.poll() is not None:
            return None, None
        names = os.listdir(out_dir)
        if names:
            return time.monotonic() - started, names[0]
        time.sleep(0.005)
    return None, None


def clear(folder):
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))


if __name__ == "__main__":
    sys.exit(main())
