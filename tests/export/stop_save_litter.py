#!/usr/bin/python3
"""Whole-process reliability of `qorvu export`, with the signal test hook
(QORVU_TEST_SIGNAL) placing a SIGINT or SIGKILL at the worst moment:
- a stop before the output's rename abandons it (901, the old file kept); a stop
  after the rename is ignored (status 0, the complete file), raster and vector;
- a write the disk refuses reports 303 with the system's text, not -1;
- --save replaces the profile file once, after the export: every given setting or
  none. Read-only file, full disk and failed export leave it byte-identical, with
  "the settings could not be saved to PATH: REASON"; SIGINT during the save waits
  and the save completes; SIGKILL during it leaves the file as it was; an
  allocation failure at every point gives the old file or the complete new one;
- a killed export leaves scratch files that the next run removes, in the output's
  folder and in the temporary folder, and nothing that is not provably ours goes.
"""
import argparse
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from export_common import Qorvu, letter_f  # noqa: E402

SAVE = ["--save", "--colors", "16", "--rle", "--resolution", "150", "--size", "2x3",
        "--translate", "gray"]
SAVED_KEYS = {"Color Format": "219", "Compression Mode": "228", "Color Mode": "106",
              "Resolution Mode": "310", "X Resolution": "150", "Y Resolution": "150",
              "Size Mode": "603", "Width": "2", "Height": "3"}


class Run:
    def __init__(self, q, work):
        self.q = q
        self.tmp = os.path.join(work, "tmp")
        os.makedirs(self.tmp)
        self.q.env["TMPDIR"] = self.tmp
        self.source = os.path.join(work, "f.png")
        Image.fromarray(letter_f(301, 203)).save(self.source)

    def export(self, output, *options, hook=None, memory_fail=None, file_limit=None):
        env = dict(self.q.env)
        if hook:
            env["QORVU_TEST_SIGNAL"] = hook
        if memory_fail:
            env["QORVU_MEMORY_FAIL"] = str(memory_fail)

        def limit():
            signal.signal(signal.SIGINT, signal.SIG_DFL)  # not ignored, as in a background job
            if file_limit is not None:
                signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
                resource.setrlimit(resource.RLIMIT_FSIZE, (file_limit, resource.RLIM_INFINITY))
        r = subprocess.run([self.q.exe, "export", self.source, output, "--quiet", *options],
                           env=env, capture_output=True, timeout=60, preexec_fn=limit)
        return r.returncode, r.stderr.decode(errors="replace")

    def profile_file(self):
        return os.path.join(self.q.windir, "qorvu32.INI")

    def scratch(self, *folders):
        """Scratch files in the given folders, the temporary folder and the Windows folder."""
        found = []
        for f in (*folders, self.tmp, self.q.windir):
            found += [os.path.join(f, n) for n in os.listdir(f) if n.startswith(".qv-")]
        return found


def read(path):
    with open(path, "rb") as f:
        return f.read()


def section(text, name):
    m = re.search(rb"\[" + re.escape(name.encode()) + rb"\]\r?\n(.*?)(?:\r?\n\[|\Z)", text, re.S)
    return dict(re.findall(rb"^([^=\r\n]+)=([^\r\n]*)", m.group(1), re.M)) if m else {}


def check_late_stop(run, work, failures):
    folder = os.path.join(work, "stop")
    os.makedirs(folder)
    out = os.path.join(folder, "f.bmp")
    for path in ([], ["--vector"]):
        status, err = run.export(out, *path)
        whole = read(out)
        rows = [("output-committed", 0, whole, "ignored"), ("output-synced", 1, b"old", "abandons")]
        for hook, want_status, want_bytes, what in rows:
            with open(out, "wb") as f:
                f.write(b"old")
            status, err = run.export(out, *path, hook=hook)
            left = sorted(os.listdir(folder))
            ok = (status == want_status and read(out) == want_bytes and left == ["f.bmp"]
                  and (status == 0 or "(901)" in err))
            print(f"SIGINT at {hook} {' '.join(path) or '(raster)'}: status {status}, "
                  f"{'complete file' if read(out) == whole else 'old file kept'}, "
                  f"folder {left} [{err.strip()}]")
            if not ok:
                failures.append(f"a stop at {hook} {path}: the export should say {what}")
        os.remove(out)


def check_full_disk(run, work, failures):
    folder = os.path.join(work, "full")
    os.makedirs(folder)
    out = os.path.join(folder, "f.bmp")
    status, err = run.export(out, "--colors", "24", file_limit=20000)
    left = os.listdir(folder)
    print(f"file size limit: status {status}, left {left} [{err.strip()}]")
    if status != 1 or "(303)" in err is False or "File too large" not in err or left:
        failures.append("a refused write should give 303 with the system's reason")
    if "(-1)" in err:
        failures.append("a refused write still reports -1")


def check_save(run, work, failures):
    out = os.path.join(work, "save.bmp")
    ini = run.profile_file()
    status, err = run.export(out)  # the first run copies the shipped profile file
    original = read(ini)
    status, err = run.export(out, *SAVE)
    updated = read(ini)
    got = section(updated, "Default")
    want = {k.encode(): v.encode() for k, v in SAVED_KEYS.items()}
    print(f"--save: status {status}; Default now {dict((k.decode(), v.decode()) for k, v in got.items() if k in want)}")
    if status != 0 or any(got.get(k) != v for k, v in want.items()):
        failures.append("--save did not write every setting")
    # Only the Default section changed.
    if re.sub(rb"\[Default\].*?(?=\r?\n\[)", b"", original, flags=re.S) != \
            re.sub(rb"\[Default\].*?(?=\r?\n\[)", b"", updated, flags=re.S):
        failures.append("--save changed another section")

    def restore():
        os.chmod(ini, 0o644)
        with open(ini, "wb") as f:
            f.write(original)

    cases = [  # name, how, options, output, hook, want the update, message
        ("read-only file", lambda: os.chmod(ini, 0o444), [], out, None, False,
         f"the settings could not be saved to {ini}: access is denied"),
        ("full disk", None, [o for o in SAVE if o not in ("--translate", "gray")], "-", None, False, f"the settings could not be saved to {ini}: "
         "the disk is full"),
        ("failed export", None, [], os.path.join(work, "no", "such", "x.bmp"), None, False, "(303)"),
        # The first profile write is the private copy's (--translate), the second the
        # first of the saved copy, the seventh one of the filter's.
        ("SIGINT while the copy is written", None, [], out, "profile-synced@2", True, None),
        ("SIGINT while the filter writes", None, [], out, "profile-synced@7", True, None),
        ("SIGINT before the replacement", None, [], out, "replace-synced", True, None),
        ("SIGINT after the replacement", None, [], out, "replace-renamed", True, None),
        ("SIGKILL while the copy is written", None, [], out, "profile-synced:KILL@2", False, None),
        ("SIGKILL while the filter writes", None, [], out, "profile-synced:KILL@7", False, None),
        ("SIGKILL before the replacement", None, [], out, "replace-synced:KILL", False, None),
    ]
    for name, how, options, output, hook, updates, message in cases:
        restore()
        if how:
            how()
        limit = len(original) - 1 if name == "full disk" else None
        status, err = run.export(output, *(options or SAVE), hook=hook, file_limit=limit)
        now = read(ini)
        state = "fully updated" if now == updated else "unchanged" if now == original else "MIXED"
        killed = hook is not None and ":KILL" in hook
        print(f"--save, {name}: status {status}, profile file {state} [{err.strip()}]")
        want_status = -9 if killed else 0 if updates else 1
        if status != want_status or now != (updated if updates else original):
            failures.append(f"--save, {name}")
        if message and message not in err:
            failures.append(f"--save, {name}: no message '{message}'")
        left = run.scratch(work)
        if killed:
            # The next run, even a plain export, removes what the killed one left.
            status, err = run.export(out)
            if not left or run.scratch(work) or read(ini) != original:
                failures.append(f"--save, {name}: the next run should sweep {left} and save; "
                                f"status {status} [{err.strip()}], left {run.scratch(work)}")
        elif left:
            failures.append(f"--save, {name}: left {left}")
    restore()
    return original, updated


def check_save_memory_sweep(run, work, original, updated, failures):
    """QORVU_MEMORY_FAIL=N for every N until the runs stop failing."""
    ini = run.profile_file()
    out = os.path.join(work, "sweep.bmp")
    counts = {"unchanged": 0, "fully updated": 0, "MIXED": 0}
    codes = {}
    successes_in_a_row, n = 0, 0
    while successes_in_a_row < 5 and n < 2000:
        n += 1
        with open(ini, "wb") as f:
            f.write(original)
        status, err = run.export(out, *SAVE, memory_fail=n)
        now = read(ini)
        state = "fully updated" if now == updated else "unchanged" if now == original else "MIXED"
        counts[state] += 1
        m = re.search(r"\((-?\d+)\)", err)
        key = m.group(1) if m else ("saved" if status == 0 else err.strip().split(": ", 1)[-1])
        codes[key] = codes.get(key, 0) + 1
        successes_in_a_row = successes_in_a_row + 1 if status == 0 else 0
        if (status == 0) != (state == "fully updated") or state == "MIXED" or "5318" in err:
            failures.append(f"allocation {n} failing: status {status}, profile {state} [{err}]")
        if run.scratch(work):
            failures.append(f"allocation {n} failing left {run.scratch(work)}")
            break
    print(f"--save with allocation N failing, N = 1..{n}: profile file {counts}; "
          f"results {codes}")


def check_litter(run, work, failures):
    folder = os.path.join(work, "litter")
    os.makedirs(folder)
    out = os.path.join(folder, "f.bmp")
    status, _ = run.export(out, "--translate", "gray", hook="output-synced:KILL")
    left = run.scratch(folder)
    kinds = sorted(re.match(r"\.qv-([a-z]+)-", os.path.basename(p)).group(1) for p in left)
    # Lookalikes that cannot be proven stale: another system's tag, another form.
    name = os.path.basename(left[0]) if left else ".qv-out-00000000-1-1-1.tmp"
    tag = name.split("-")[2]
    other = name.replace(tag, "00000000" if tag != "00000000" else "00000001")
    foreign = [os.path.join(folder, other), os.path.join(folder, ".qv12345-1-1.tmp"),
               os.path.join(run.tmp, "QVX1234.TMP")]
    for f in foreign:
        with open(f, "w") as fh:
            fh.write("not ours to remove")
    status2, err = run.export(out)
    after = run.scratch(folder)
    kept = all(os.path.exists(f) for f in foreign)
    print(f"SIGKILL during an export: status {status}, left {kinds}; the next export: "
          f"status {status2}, left {[os.path.basename(p) for p in after]}, lookalikes kept {kept}")
    if status != -9 or kinds != ["copy", "out"] or status2 != 0 or not kept or \
            [p for p in after if p not in foreign]:
        failures.append("a killed export's scratch files should be swept by the next run")
    for f in foreign:
        os.remove(f)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvu", required=True)
    ap.add_argument("--work", required=True)
    args = ap.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)  # what an earlier run left
    os.makedirs(args.work)
    work = tempfile.mkdtemp(prefix="reliable-", dir=args.work)
    run = Run(Qorvu(args.qorvu, work), work)
    failures = []
    check_late_stop(run, work, failures)
    check_full_disk(run, work, failures)
    original, updated = check_save(run, work, failures)
    check_save_memory_sweep(run, work, original, updated, failures)
    check_litter(run, work, failures)
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
