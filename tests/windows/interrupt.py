#!/usr/bin/python3
"""Ctrl-C in the Windows host: a SIGINT to `wine qorvu.exe export` in the middle of
a 24-megapixel export reaches the console control handler of the export's status
context and ends the export with status 130 and result 901, leaving neither the
output file nor anything else in its folder.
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
    # The signal must land while the export runs: late enough that wine has started
    # the program, earlier again when the export was already done.
    for delay in (2.0, 1.0, 0.5):
        p = subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        time.sleep(delay)
        if p.poll() is None:
            p.send_signal(signal.SIGINT)
        _, err = p.communicate(timeout=120)
        err = err.decode(errors="replace").strip()
        if p.returncode == 0:
            os.remove(out)
            continue
        left = os.listdir(out_dir)
        print(f"SIGINT after {delay} s: status {p.returncode}, left {left}, [{err}]")
        if p.returncode != 130 or not re.search(r"\(901\): \S", err) or left:
            print("FAIL: Ctrl-C during an export")
            return 1
        return 0
    print("FAIL: the export always finished before the signal")
    return 1


if __name__ == "__main__":
    sys.exit(main())
