#!/usr/bin/python3
"""The Windows host's standard-input copies are scratch files that a later run
sweeps: while two hosts copy standard input from pipes that stay open, one of them
is killed; the next export removes the killed host's copy and one of an earlier
process with the live host's id (another creation time), keeps the live host's
copy and every lookalike that is not provably ours (another computer's tag, names
of another form, a folder of the scratch form), and the live host, once its input
ends, removes its own copy.
"""
import argparse
import os
import shutil
import subprocess
import sys
import time

import numpy as np
from PIL import Image

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_temp import standard_input_copies  # noqa: E402

LIMIT = 240  # seconds for wine's start and a host's first copy


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--windows-qorvu", required=True)
    ap.add_argument("--work", required=True)
    args = ap.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    work = args.work
    env = dict(os.environ)

    def copies():
        return standard_input_copies(env.get("WINEPREFIX", ""))

    source = os.path.join(work, "s.ppm")
    Image.fromarray(np.random.default_rng(3).integers(0, 256, (30, 40, 3),
                                                      dtype=np.uint8)).save(source)
    with open(source, "rb") as f:
        data = f.read()
    before = copies()
    failures = []

    def check(name, ok, detail=""):
        print(f"{'ok  ' if ok else 'FAIL'} {name}{'' if ok else ': ' + detail}")
        if not ok:
            failures.append(name)

    def start_copying(out):
        """A host copying standard input from a pipe that stays open; (process, its
        copy) once the copy has appeared, (process, None) if it did not."""
        known = copies()
        p = subprocess.Popen(["wine", args.windows_qorvu, "export", "-", out], env=env,
                             cwd=work, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE)
        p.stdin.write(data[:len(data) // 2])
        p.stdin.flush()
        started = time.monotonic()
        while time.monotonic() - started < LIMIT and p.poll() is None:
            new = copies() - known
            if new:
                return p, new.pop()
            time.sleep(0.02)
        return p, None

    live, live_copy = start_copying("live.bmp")
    killed, killed_copy = start_copying("killed.bmp")
    if live_copy is None or killed_copy is None:
        for p in (live, killed):
            p.kill()
            p.communicate()
        print(f"FAIL: no standard-input copy appeared within {LIMIT} s (live {live_copy}, "
              f"to be killed {killed_copy})")
        return 1
    killed.kill()
    killed.communicate()
    temp = os.path.dirname(killed_copy)
    name = os.path.basename(killed_copy)
    tag = name.split("-")[2]
    lookalikes = [name.replace(tag, "00000000" if tag != "00000000" else "00000001"),
                  ".qv-stdin-1-2-3.tmp", "qvs1234.tmp", name.replace(".tmp", ".bak")]
    for n in lookalikes:
        with open(os.path.join(temp, n), "w") as f:
            f.write("not ours to remove")
    # The live host's process id with another creation time: an ended process whose
    # id was given again.
    fields = os.path.basename(live_copy).split("-")
    fields[4] = str(int(fields[4]) + 1)
    reused = "-".join(fields)
    with open(os.path.join(temp, reused), "w") as f:
        f.write("an ended process's")
    folder = name.replace("-stdin-", "-dir-")
    os.makedirs(os.path.join(temp, folder))
    print(f"live copy {os.path.basename(live_copy)}, killed host's {name}")
    check("the killed host's copy stays until the next run", os.path.exists(killed_copy))

    r = subprocess.run(["wine", args.windows_qorvu, "export", source, "next.bmp"], env=env,
                       cwd=work, stdin=subprocess.DEVNULL, capture_output=True, timeout=LIMIT)
    check("the next export succeeds", r.returncode == 0,
          f"status {r.returncode} [{r.stderr.decode(errors='replace').strip()}]")
    check("the next export removes the killed host's copy", not os.path.exists(killed_copy))
    check("the next export keeps the live host's copy", os.path.exists(live_copy))
    check("the next export removes a copy of an earlier process with the live one's id",
          not os.path.exists(os.path.join(temp, reused)))
    kept = [n for n in lookalikes + [folder] if os.path.exists(os.path.join(temp, n))]
    check("the next export keeps what is not provably ours", len(kept) == len(lookalikes) + 1,
          f"kept only {kept}")

    live.stdin.write(data[len(data) // 2:])
    live.stdin.close()
    err = live.stderr.read()
    live.wait(timeout=LIMIT)
    check("the live host ends well and removes its own copy",
          live.returncode == 0 and not os.path.exists(live_copy),
          f"status {live.returncode} [{err.decode(errors='replace').strip()}], "
          f"copy {'left' if os.path.exists(live_copy) else 'removed'}")
    for n in lookalikes:
        os.remove(os.path.join(temp, n))
    os.rmdir(os.path.join(temp, folder))
    left = copies() - before
    check("no copy left", not left, f"{sorted(left)}")
    print(f"{len(failures)} failure(s)" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
