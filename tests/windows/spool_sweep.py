#!/usr/bin/python3
"""The Windows host's standard-input copies and an export's output scratch file
are scratch files that a later run sweeps: while two hosts copy standard input from
pipes that stay open, one of them is killed; an export of a large picture is killed
while it writes (once its scratch file is seen in the output folder) and another is
stopped there (SIGSTOP). The next export into that folder removes the killed ones'
files (the output scratch file, the private profile copy in the temporary folder,
the standard-input copy) and those of an earlier process with a live one's id
(another creation time), keeps the live ones' files and every lookalike that is not
provably ours (another computer's tag, names of another form, a folder of the
scratch form); the live host, once its input ends, and the stopped export, once it
goes on, finish well and remove their own files.
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import time

import numpy as np
from PIL import Image

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_temp import scratch_files, standard_input_copies  # noqa: E402

LIMIT = 240  # seconds for wine's start and a host's first copy
ATTEMPTS = 3  # tries to catch a large export while it writes


def output_scratch(folder):
    return {n for n in os.listdir(folder) if n.startswith(".qv-out-")}


def catch_writing(qorvu, env, big, folder, name, act):
    """Runs an export of big into folder/name and, once its output scratch file has
    appeared, calls act(process) on it; returns (process, scratch name) when the
    file is still there after that, (None, what happened) when no try caught the
    export writing."""
    seen = []
    for _ in range(ATTEMPTS):
        known = output_scratch(folder)
        p = subprocess.Popen(["wine", qorvu, "export", big, name, "--colors", "256",
                              "--win3"], env=env,
                             cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        started = time.monotonic()
        new = set()
        while not new and time.monotonic() - started < LIMIT and p.poll() is None:
            new = output_scratch(folder) - known
            time.sleep(0.005)
        if new:
            act(p)
            scratch = new.pop()
            if os.path.exists(os.path.join(folder, scratch)) and p.poll() in (None, -9):
                return p, scratch
        if p.poll() is None:
            os.kill(p.pid, signal.SIGCONT)
            p.kill()
        p.wait()
        seen.append(f"status {p.returncode}, scratch file {'seen' if new else 'not seen'}")
        if os.path.exists(os.path.join(folder, name)):
            os.remove(os.path.join(folder, name))
    return None, "; ".join(seen)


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

    # Exports killed and stopped while they write into the output folder.
    out_dir = os.path.join(work, "out")
    os.makedirs(out_dir)
    big = os.path.join(work, "big.ppm")
    Image.fromarray(np.random.default_rng(7).integers(0, 256, (4000, 6000, 3),
                                                      dtype=np.uint8)).save(big)
    copies_before = scratch_files(env.get("WINEPREFIX", ""), "copy")
    # The stopped one first: the killed one's own sweep of the folder must keep it.
    paused, paused_out = catch_writing(args.windows_qorvu, env, big, out_dir, "paused.bmp",
                                       lambda p: os.kill(p.pid, signal.SIGSTOP))
    killed_export, killed_out = None, "not tried"
    if paused is not None:
        killed_export, killed_out = catch_writing(args.windows_qorvu, env, big, out_dir,
                                                  "killed.bmp", lambda p: p.kill())
    if killed_export is None or paused is None:
        for p in (live, paused):
            if p is not None:
                os.kill(p.pid, signal.SIGCONT)
                p.kill()
                p.communicate()
        print(f"FAIL: could not catch a large export writing in {ATTEMPTS} tries "
              f"(to be killed: {killed_out}; to be stopped: {paused_out})")
        return 1
    killed_export.wait()

    def pid_of(scratch):
        """The process of a scratch name: its id and creation time."""
        return tuple(os.path.basename(scratch).split("-")[3:5])

    new_copies = scratch_files(env.get("WINEPREFIX", ""), "copy") - copies_before
    killed_profile = [c for c in new_copies if pid_of(c) == pid_of(killed_out)]
    paused_profile = [c for c in new_copies if pid_of(c) == pid_of(paused_out)]
    out_tag = killed_out.split("-")[2]
    out_lookalikes = [killed_out.replace(out_tag, "00000000" if out_tag != "00000000"
                                         else "00000001"), ".qv-out-1-2-3.tmp",
                     ".qv" + format(int(pid_of(killed_out)[0]), "x") + "-1-2a.tmp"]  # older form
    for n in out_lookalikes:
        with open(os.path.join(out_dir, n), "w") as f:
            f.write("not ours to remove")
    out_folder = killed_out.replace(".tmp", "0.tmp")
    os.makedirs(os.path.join(out_dir, out_folder))
    fields = os.path.basename(paused_out).split("-")
    # A live process's scratch file that it does not hold open (Windows would refuse
    # to remove one it holds open without sharing, whatever the sweep decided).
    out_unheld = "-".join(fields[:5] + ["ff.tmp"])
    with open(os.path.join(out_dir, out_unheld), "w") as f:
        f.write("a live process's")
    fields[4] = str(int(fields[4]) + 1)
    out_reused = "-".join(fields)
    with open(os.path.join(out_dir, out_reused), "w") as f:
        f.write("an ended process's")
    print(f"killed export's {killed_out} and {killed_profile}, "
          f"stopped export's {paused_out} and {paused_profile}")
    check("the killed export's output scratch file stays until the next run, and the "
          "stopped one's is kept by the killed one's sweep",
          os.path.exists(os.path.join(out_dir, killed_out))
          and not os.path.exists(os.path.join(out_dir, "killed.bmp"))
          and os.path.exists(os.path.join(out_dir, paused_out)))
    check("each export caught writing has its private profile copy",
          len(killed_profile) == 1 and len(paused_profile) == 1, f"new copies {new_copies}")

    r = subprocess.run(["wine", args.windows_qorvu, "export", source, "out\\next.bmp"],
                       env=env, cwd=work, stdin=subprocess.DEVNULL, capture_output=True,
                       timeout=LIMIT)
    check("the next export succeeds", r.returncode == 0,
          f"status {r.returncode} [{r.stderr.decode(errors='replace').strip()}]")
    check("the next export removes the killed host's copy", not os.path.exists(killed_copy))
    check("the next export keeps the live host's copy", os.path.exists(live_copy))
    check("the next export removes a copy of an earlier process with the live one's id",
          not os.path.exists(os.path.join(temp, reused)))
    kept = [n for n in lookalikes + [folder] if os.path.exists(os.path.join(temp, n))]
    check("the next export keeps what is not provably ours", len(kept) == len(lookalikes) + 1,
          f"kept only {kept}")
    check("the next export removes the killed export's output scratch file and profile copy",
          not os.path.exists(os.path.join(out_dir, killed_out))
          and not any(os.path.exists(c) for c in killed_profile))
    check("the next export keeps the stopped export's scratch files (output, profile copy, "
          "one it does not hold open)",
          os.path.exists(os.path.join(out_dir, paused_out))
          and all(os.path.exists(c) for c in paused_profile)
          and os.path.exists(os.path.join(out_dir, out_unheld)))
    check("the next export removes an output scratch file of an earlier process with the "
          "stopped one's id", not os.path.exists(os.path.join(out_dir, out_reused)))
    out_kept = [n for n in out_lookalikes + [out_folder]
                if os.path.exists(os.path.join(out_dir, n))]
    check("the next export keeps what is not provably ours in the output folder",
          len(out_kept) == len(out_lookalikes) + 1, f"kept only {out_kept}")

    os.kill(paused.pid, signal.SIGCONT)
    paused.wait(timeout=LIMIT)
    with Image.open(os.path.join(out_dir, "paused.bmp")) as im:
        size = im.size
    check("the stopped export goes on, ends well and removes its own files",
          paused.returncode == 0 and size == (6000, 4000)
          and not os.path.exists(os.path.join(out_dir, paused_out))
          and not any(os.path.exists(c) for c in paused_profile),
          f"status {paused.returncode}, size {size}, "
          f"left {sorted(output_scratch(out_dir))} {paused_profile}")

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
    for n in out_lookalikes + [out_unheld]:
        os.remove(os.path.join(out_dir, n))
    os.rmdir(os.path.join(out_dir, out_folder))
    # Other tests' exports may have profile copies of their own there meanwhile.
    ours = {pid_of(killed_out), pid_of(paused_out)}
    left = (copies() - before) | output_scratch(out_dir) | {
        c for c in scratch_files(env.get("WINEPREFIX", ""), "copy") - copies_before
        if pid_of(c) in ours}
    check("no scratch file left", not left, f"{sorted(left)}")
    print(f"{len(failures)} failure(s)" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
