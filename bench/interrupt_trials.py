#!/usr/bin/python3
"""Random SIGINT and SIGKILL trials against `qorvu export`, with and without --save.

Each trial starts an export of a large picture over an existing output file, sends
one signal after a random delay (half of them anywhere in the time a whole run
takes, half in its last fifth, around the commit), and checks:
- the output is the old file or the complete new one, never anything else;
- status 0 means the new file (and with --save the fully updated profile file);
  a failure status (or death by SIGINT before the host has taken the signal over)
  means the old file and the old profile file;
- after SIGINT nothing is left behind; after SIGKILL, what is left (scratch files
  of the killed process) is gone after the next run;
- the profile file is byte-identical to the old one or to the fully updated one.

    bench/interrupt_trials.py --qorvu build/out/qorvu [--trials 100] [--seed 1]

Prints one line of figures per kind of trial. For measuring only: the timing is
random, so it is no test.
"""
import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image

SAVE = ["--save", "--colors", "16", "--rle", "--resolution", "150", "--size", "8x6"]


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def scratch(folders):
    """Files that writes pass through: the scratch files, and the names older builds
    gave them (for measuring those)."""
    return [os.path.join(f, n) for f in folders for n in os.listdir(f)
            if n.startswith((".qv", "QVX", ".qorvu32.INI."))]


def default_interrupt():
    # A background job starts with SIGINT ignored, and so would qorvu.
    signal.signal(signal.SIGINT, signal.SIG_DFL)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvu", required=True)
    ap.add_argument("--trials", type=int, default=100)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--keep", action="store_true", help="keep the work folder")
    args = ap.parse_args()
    rnd = random.Random(args.seed)
    work = tempfile.mkdtemp(prefix="qorvu-trials-")
    windir, tmp, out_dir = (os.path.join(work, n) for n in ("windir", "tmp", "out"))
    for d in (windir, tmp, out_dir):
        os.makedirs(d)
    env = dict(os.environ, QORVU_WINDIR=windir, TMPDIR=tmp, QORVU_DISPLAY="1920x1080@96:32")
    env.pop("XDG_CONFIG_HOME", None)
    source = os.path.join(work, "big.png")
    rng = np.random.default_rng(args.seed)
    Image.fromarray(rng.integers(0, 256, (2000, 3000, 3), dtype=np.uint8)).save(source)
    out = os.path.join(out_dir, "big.bmp")
    ini = os.path.join(windir, "qorvu32.INI")

    def run(options, sig=None, delay=0.0):
        cmd = [args.qorvu, "export", source, out, "--quiet", *options]
        p = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                             preexec_fn=default_interrupt)
        if sig is not None:
            time.sleep(delay)
            if p.poll() is None:
                p.send_signal(sig)
        _, err = p.communicate(timeout=120)
        return p.returncode, err.decode(errors="replace").strip()

    # The expected results: the complete files of each kind of run.
    run([])
    original_ini = read(ini)
    kinds = {}
    for name, options in (("export", ["--translate", "gray"]), ("export --save", SAVE)):
        t = time.monotonic()
        status, err = run(options)
        took = time.monotonic() - t
        assert status == 0, err
        kinds[name] = (options, read(out), read(ini), took)
        with open(ini, "wb") as f:
            f.write(original_ini)
    old = b"old output"

    for name, (options, new, updated, took) in kinds.items():
        for sig in (signal.SIGINT, signal.SIGKILL):
            tally = {"new": 0, "old": 0, "other": 0, "wrong": 0, "left": 0, "swept": 0, "unswept": 0}
            wrong = []
            for _ in range(args.trials):
                with open(out, "wb") as f:
                    f.write(old)
                with open(ini, "wb") as f:
                    f.write(original_ini)
                # Half the signals anywhere in the run, half in its last fifth, where
                # the output is committed and the profile file saved.
                early = rnd.random() < 0.5
                delay = rnd.uniform(0.0 if early else took * 0.8, took * 1.1)
                status, err = run(options, sig, delay)
                got, profile = read(out), read(ini)
                saved = "--save" in options
                complete = got == new and (not saved or profile == updated)
                untouched = got == old and profile == original_ini
                if sig == signal.SIGINT:
                    # A failure status, or death by the signal before the host took
                    # it over, must mean that nothing changed.
                    ok = (status == 0 and complete) or (status != 0 and untouched)
                else:
                    ok = got in (old, new) and profile in (original_ini, updated) and (
                        status != 0 or complete)
                tally["new" if got == new else "old" if got == old else "other"] += 1
                if not ok:
                    tally["wrong"] += 1
                    wrong.append((round(delay, 3), status, err[:80]))
                left = scratch([out_dir, tmp, windir])
                if left:
                    tally["left"] += 1
                    run([])  # the next run sweeps them
                    tally["swept" if not scratch([out_dir, tmp, windir]) else "unswept"] += 1
                    for f in scratch([out_dir, tmp, windir]):
                        os.remove(f)
            print(f"{name}, {signal.Signals(sig).name}, {args.trials} trials over 0..{took * 1.1:.2f} s:"
                  f" new file {tally['new']}, old file {tally['old']}, other {tally['other']}, wrong results "
                  f"{tally['wrong']}; runs that left files {tally['left']} (removed by the "
                  f"next run {tally['swept']}, not removed {tally['unswept']})")
            for w in wrong[:5]:
                print("   wrong:", w)
    if not args.keep:
        shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
