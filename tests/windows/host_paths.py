#!/usr/bin/python3
"""The Windows host's sources and outputs that are not plain files: SOURCE - from a
pipe and from a redirected file, OUTPUT - and the NUL device, each giving the bytes of
the file-to-file export; a folder or a missing folder as OUTPUT, a folder or a missing
file as SOURCE, refused with the system's reason; no spooled copy left in the
temporary folder; and --version naming the modules and the support library.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_temp import standard_input_copies  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--windows-qorvu", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--work", required=True)
    args = ap.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    work = args.work
    # The host spools into the prefix user's temporary folder (wine takes it from the
    # prefix, not from the environment): the copies there before and after the runs.
    env = dict(os.environ)

    def spooled():
        return standard_input_copies(env.get("WINEPREFIX", ""))

    before = spooled()
    src = os.path.join(work, "shapes.wmf")
    shutil.copy(os.path.join(args.data, "wmf", "shapes.wmf"), src)
    os.makedirs(os.path.join(work, "folder"))
    failures = []

    def run(argv, stdin=subprocess.DEVNULL, data=None):
        # Output into files, not pipes: the wine server that a run starts inherits them
        # and would hold a pipe open for seconds after the program has ended.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            r = subprocess.run(["wine", args.windows_qorvu] + argv, env=env, cwd=work,
                               stdin=None if data is not None else stdin, input=data,
                               stdout=out, stderr=err, timeout=120)
            out.seek(0)
            err.seek(0)
            return subprocess.CompletedProcess(r.args, r.returncode, out.read(), err.read())

    def check(name, ok, detail):
        print(f"{'ok  ' if ok else 'FAIL'} {name}{'' if ok else ': ' + detail}")
        if not ok:
            failures.append(name)

    r = run(["export", "shapes.wmf", "plain.bmp"])
    if r.returncode != 0:
        print(f"FAIL the plain export: {r.returncode} {r.stderr.decode(errors='replace')}")
        return 1
    with open(os.path.join(work, "plain.bmp"), "rb") as f:
        plain = f.read()

    with open(src, "rb") as f:
        data = f.read()
    piped = run(["export", "-", "piped.bmp"], data=data)
    with open(src, "rb") as f:
        redirected = run(["export", "-", "redirected.bmp"], stdin=f)
    to_stdout = run(["export", "shapes.wmf", "-"])
    to_nul = run(["export", "shapes.wmf", "NUL"])
    for name, r, out in [("SOURCE - from a pipe", piped, "piped.bmp"),
                         ("SOURCE - from a file", redirected, "redirected.bmp"),
                         ("OUTPUT -", to_stdout, None), ("OUTPUT NUL", to_nul, None)]:
        got = r.stdout if out is None else None
        if out is not None and os.path.exists(os.path.join(work, out)):
            with open(os.path.join(work, out), "rb") as f:
                got = f.read()
        if name == "OUTPUT NUL":
            ok = r.returncode == 0 and not r.stdout
        else:
            ok = r.returncode == 0 and got == plain
        check(name, ok, f"status {r.returncode}, {len(got or b'')} bytes of {len(plain)}, "
                        f"[{r.stderr.decode(errors='replace').strip()}]")

    for argv, want in [
        (["export", "shapes.wmf", "folder"], "(303): the output file cannot be opened or written: folder: "),
        (["export", "shapes.wmf", "nowhere\\x.bmp"], "(303): the output file cannot be opened or written: nowhere\\x.bmp: "),
        (["export", "folder", "x.bmp"], "(6001): the source picture cannot be opened: folder: "),
        (["export", "missing.wmf", "x.bmp"], "(6001): the source picture cannot be opened: missing.wmf: "),
    ]:
        r = run(argv)
        err = r.stderr.decode(errors="replace")
        # The system's reason follows the path.
        ok = r.returncode == 1 and want in err and err.split(want, 1)[1].strip() != ""
        check(f"refused: {' '.join(argv)}", ok, f"status {r.returncode}, [{err.strip()}]")

    left = sorted(spooled() - before)
    check("no copy left in the temporary folder", not left, f"left {left}")

    r = run(["--version"])
    out = r.stdout.decode(errors="replace")
    wants = ["qorvu32.FLT", "file version 2.00.04", "DASKO32.FLT", "VORNEX32.DLL", "libraries: "]
    missing = [w for w in wants if w not in out]
    check("--version", r.returncode == 0 and not missing and "cannot be loaded" not in out,
          f"status {r.returncode}, missing {missing}, [{out.strip()}]")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
