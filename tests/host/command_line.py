"""The qorvu command line as its users meet it, case by case: help and version,
every usage error (exit 2 and one line), options given as --opt=value and after --,
warnings for options that change nothing, failure messages that name the path and
the system's reason, standard input and outputs that are not regular files, the
note about a changed size, Ctrl-C (exit 130, the old destination intact), and
printer modes giving the same file with and without --save.

Every run gets a Windows directory of its own (QORVU_WINDIR), so no developer
settings are read.
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

import numpy as np
from PIL import Image

SEE_HELP = "(see 'qorvu --help')"


class Host:
    def __init__(self, exe, work):
        self.exe = exe
        self.work = work
        self.windir = tempfile.mkdtemp(prefix="windir-", dir=work)
        self.env = dict(os.environ, QORVU_WINDIR=self.windir, QORVU_DISPLAY="1920x1080@96:32")
        self.env.pop("XDG_CONFIG_HOME", None)

    def run(self, args, stdin=None, timeout=120, **kw):
        return subprocess.run([self.exe, *args], env=self.env, cwd=self.work, input=stdin,
                              capture_output=True, timeout=timeout, **kw)

    def printer(self, dpi):
        with open(os.path.join(self.windir, "WIN.INI"), "w") as f:
            f.write(f"[windows]\ndevice=Laser,LASERDRV,LPT1:\n[Laser]\nLogPixelsX={dpi}\n")


def text(b):
    return b.decode(errors="replace")


def bmp_size(data):
    im = Image.open(__import__("io").BytesIO(data))
    return im.size


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvu", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--source-dir", required=True)
    args = ap.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    work = args.work
    q = Host(args.qorvu, work)
    failures = []

    def check(name, ok, detail=""):
        print(f"{'ok  ' if ok else 'FAIL'} {name}{': ' + detail if detail and not ok else ''}")
        if not ok:
            failures.append(name)

    rng = np.random.default_rng(3)
    Image.fromarray(rng.integers(0, 256, (103, 150, 3), dtype=np.uint8)).save(
        os.path.join(work, "odd.png"))
    Image.fromarray(rng.integers(0, 256, (64, 48, 3), dtype=np.uint8)).save(
        os.path.join(work, "-dash.png"))
    wmf = os.path.join(args.source_dir, "tests", "data", "wmf", "shapes.wmf")
    shutil.copy(wmf, os.path.join(work, "shapes.wmf"))
    os.makedirs(os.path.join(work, "folder"))

    # --- Help and version: standard output, exit 0, nothing on standard error.
    for argv, wants in [
        (["--help"], ["usage:", "qorvu export SOURCE OUTPUT", "qorvu --version"]),
        (["-h"], ["usage:"]),
        (["help"], ["usage:"]),
        (["help", "export"], ["--colors 2|16|256|24", "--pixels WxH", "--quiet"]),
        (["export", "--help"], ["usage: qorvu export", "--resolution"]),
        (["export", "odd.png", "-h"], ["usage: qorvu export"]),
        (["help", "edit"], ["--script FILE"]),
        (["edit", "--help"], ["--callback"]),
        (["profiles", "--help"], ["--profile-file PATH"]),
        (["info", "--help"], ["usage: qorvu info"]),
        (["--version"], ["qorvu 2.", "qorvu32.FLT", "file version 2.00.04",
                         "driver version 2.00.04", "DASKO32.FLT", "libpng", "libjpeg"]),
    ]:
        r = q.run(argv)
        out = text(r.stdout)
        missing = [w for w in wants if w not in out]
        check(f"help {' '.join(argv)}", r.returncode == 0 and not missing and not r.stderr,
              f"status {r.returncode}, missing {missing}, stderr [{text(r.stderr)}]")

    # --- Usage errors: exit 2, one line on standard error, nothing written.
    for argv, want in [
        ([], "qorvu: no command given"),
        (["frobnicate"], "qorvu: unknown command 'frobnicate'"),
        (["help", "nope"], "qorvu: help: no command 'nope'"),
        (["help", "export", "edit"], "qorvu: help: takes at most one COMMAND"),
        (["export"], "qorvu: export: missing SOURCE and OUTPUT"),
        (["export", "odd.png"], "qorvu: export: missing OUTPUT after SOURCE 'odd.png'"),
        (["export", "odd.png", ""], "qorvu: export: OUTPUT is empty"),
        (["export", "", "o.bmp"], "qorvu: export: SOURCE is empty"),
        (["export", "odd.png", "o.bmp", "x"], "qorvu: export: too many operands: 'x'"),
        (["export", "odd.png", "o.bmp", "--bogus"], "qorvu: export: unknown option '--bogus'"),
        (["export", "odd.png", "o.bmp", "--bogus=1"], "unknown option '--bogus'"),
        (["export", "odd.png", "o.bmp", "--colors"], "--colors needs a value (2|16|256|24)"),
        (["export", "odd.png", "o.bmp", "--colors=7"], "--colors takes 2, 16, 256 or 24, not '7'"),
        (["export", "odd.png", "o.bmp", "--rle=yes"], "--rle takes no value"),
        (["export", "odd.png", "o.bmp", "--resolution", "0"], "--resolution takes"),
        (["export", "odd.png", "o.bmp", "--size", "30x1"], "--size takes"),
        (["export", "odd.png", "o.bmp", "--pixels", "0x5"], "--pixels takes"),
        (["export", "odd.png", "o.bmp", "--translate", "sepia"], "--translate takes"),
        (["export", "odd.png", "o.bmp", "--profile="], "--profile needs a value that is not empty"),
        (["info", "extra"], "qorvu: info: takes no arguments"),
        (["profiles", "--bogus"], "qorvu: profiles: unknown option '--bogus'"),
        (["profiles", "--profile-file"], "--profile-file needs a value"),
        (["profiles", "extra"], "qorvu: profiles: unexpected argument 'extra'"),
        (["edit", "--script"], "qorvu: edit: --script needs a value"),
    ]:
        r = q.run(argv)
        err = text(r.stderr)
        lines = err.splitlines()
        ok = (r.returncode == 2 and len(lines) == 1 and want in lines[0] and
              lines[0].endswith(SEE_HELP) and not r.stdout and
              not os.path.exists(os.path.join(work, "o.bmp")))
        check(f"usage error {argv}", ok, f"status {r.returncode}, stderr [{err}]")

    # --- Options as --opt=value and after --.
    a = q.run(["export", "--quiet", "odd.png", "a.bmp", "--colors", "16", "--rle"])
    b = q.run(["export", "--quiet", "--colors=16", "--rle", "odd.png", "b.bmp"])
    same = (a.returncode == 0 and b.returncode == 0 and
            open(os.path.join(work, "a.bmp"), "rb").read() ==
            open(os.path.join(work, "b.bmp"), "rb").read())
    check("--colors=16 is --colors 16", same, text(a.stderr + b.stderr))
    r = q.run(["export", "--quiet", "--", "-dash.png", "dash.bmp"])
    check("-- ends the options", r.returncode == 0 and
          bmp_size(open(os.path.join(work, "dash.bmp"), "rb").read()) == (48, 64), text(r.stderr))

    # --- Warnings: one line each for an option that changes nothing; the export runs.
    for argv, wants in [
        (["--rle", "--colors", "24"], ["warning: --rle has no effect at 24 colours"]),
        (["--rle", "--colors", "2"], ["warning: --rle has no effect at 2 colours"]),
        (["--rle", "--colors", "256", "--os2"], ["warning: --rle has no effect in the OS/2"]),
        (["--resolution", "printer"], ["warning: --resolution printer: there is no default"]),
        (["--size", "printer"], ["warning: --size printer: there is no default printer"]),
        (["--rle", "--colors", "256"], []),
        (["--colors", "16"], []),
    ]:
        r = q.run(["export", "--quiet", "odd.png", "w.bmp", *argv])
        lines = text(r.stderr).splitlines()
        ok = r.returncode == 0 and len(lines) == len(wants) and all(
            w in line for w, line in zip(wants, lines))
        check(f"warnings {argv}", ok, f"status {r.returncode}, stderr {lines}")
    r = q.run(["export", "--quiet", "odd.png", "named.png"])
    check("warning for an output named .png",
          r.returncode == 0 and "warning: OUTPUT named.png is written as a BMP file" in
          text(r.stderr) and open(os.path.join(work, "named.png"), "rb").read(2) == b"BM",
          text(r.stderr))

    # --- Failures name the path and the system's reason; exit 1, nothing written.
    for argv, want in [
        (["missing.png", "o.bmp"],
         "(6001): the source picture cannot be opened: missing.png: No such file or directory"),
        (["folder", "o.bmp"], "(6001): the source picture cannot be opened: folder: Is a directory"),
        (["odd.png", "nodir/o.bmp"],
         "(303): the output file cannot be opened or written: nodir/o.bmp: No such file or "
         "directory"),
        (["odd.png", "folder"], "(303): the output file cannot be opened or written: folder: "
                                "Is a directory"),
        (["odd.png", "/dev/full"], "(303): the output file cannot be opened or written: "
                                   "/dev/full: No space left on device"),
    ]:
        r = q.run(["export", "--quiet", *argv])
        err = text(r.stderr)
        check(f"failure message {argv}", r.returncode == 1 and err == f"qorvu: export failed {want}\n"
              and not os.path.exists(os.path.join(work, "o.bmp")), f"status {r.returncode}, [{err}]")

    # --- Standard input, standard output, /dev/stdout and a FIFO: the file's bytes.
    q.run(["export", "--quiet", "odd.png", "ref.bmp"])
    q.run(["export", "--quiet", "shapes.wmf", "ref-wmf.bmp"])
    ref = open(os.path.join(work, "ref.bmp"), "rb").read()
    ref_wmf = open(os.path.join(work, "ref-wmf.bmp"), "rb").read()
    png = open(os.path.join(work, "odd.png"), "rb").read()
    r = q.run(["export", "--quiet", "-", "in.bmp"], stdin=png)
    check("source - from a pipe", r.returncode == 0 and
          open(os.path.join(work, "in.bmp"), "rb").read() == ref, text(r.stderr))
    with open(os.path.join(work, "odd.png"), "rb") as f:
        r = subprocess.run([q.exe, "export", "--quiet", "-", "-"], stdin=f, env=q.env,
                           cwd=work, capture_output=True)
    check("source - from a file, output -", r.returncode == 0 and r.stdout == ref, text(r.stderr))
    r = q.run(["export", "--quiet", "-", "-"], stdin=open(wmf, "rb").read())
    check("a metafile on standard input takes the vector path",
          r.returncode == 0 and r.stdout == ref_wmf, text(r.stderr))
    r = q.run(["export", "--quiet", "odd.png", "/dev/stdout"])
    check("/dev/stdout into a pipe", r.returncode == 0 and r.stdout == ref, text(r.stderr))
    with open(os.path.join(work, "redirected.bmp"), "wb") as f:
        r = subprocess.run([q.exe, "export", "--quiet", "odd.png", "/dev/stdout"], stdout=f,
                           stderr=subprocess.PIPE, env=q.env, cwd=work)
    check("/dev/stdout into a file", r.returncode == 0 and
          open(os.path.join(work, "redirected.bmp"), "rb").read() == ref, text(r.stderr))
    fifo = os.path.join(work, "fifo")
    os.mkfifo(fifo)
    got = {}
    reader = threading.Thread(target=lambda: got.update(data=open(fifo, "rb").read()))
    reader.start()
    r = q.run(["export", "--quiet", "odd.png", fifo])
    reader.join(30)
    check("a FIFO is written directly", r.returncode == 0 and got.get("data") == ref and
          os.listdir(work).count("fifo") == 1, text(r.stderr))
    source_fifo = os.path.join(work, "source.fifo")
    os.mkfifo(source_fifo)

    def feed():
        with open(source_fifo, "wb") as f:
            f.write(png)

    writer = threading.Thread(target=feed)
    writer.start()
    r = q.run(["export", "--quiet", source_fifo, "-"])
    writer.join(30)
    check("a SOURCE that is a pipe (as <(...) gives) is read once, whole",
          r.returncode == 0 and r.stdout == ref, text(r.stderr))
    r = q.run(["export", "--quiet", "-", "empty.bmp"], stdin=b"")
    check("an empty standard input", r.returncode == 1 and text(r.stderr) ==
          "qorvu: export failed (6002): the source is not a picture format that can be read: "
          "standard input\n", text(r.stderr))
    master, slave = os.openpty()
    r = subprocess.run([q.exe, "export", "-", "tty.bmp"], stdin=slave, env=q.env, cwd=work,
                       capture_output=True, timeout=30)
    os.close(slave)
    os.close(master)
    check("standard input on a terminal is refused at once", r.returncode == 1 and
          "standard input: it is a terminal" in text(r.stderr), text(r.stderr))
    r = q.run(["export", "--quiet", "missing.png", "-"])
    check("a failed export writes nothing to standard output",
          r.returncode == 1 and r.stdout == b"", text(r.stderr))

    # --- A plain export keeps the pixels whatever resolution the source states; a
    # profile with a stored size or resolution keeps deciding.
    picture = Image.fromarray(rng.integers(0, 256, (103, 150, 3), dtype=np.uint8))
    for dpi, profile, size in [(None, [], (150, 104)), (72, [], (150, 104)),
                               (300, [], (150, 104)), (600, [], (150, 104)),
                               (1200, [], (150, 104)), (600, ["--profile", "Screen"], None),
                               (None, ["--profile", "Web 800x600"], (800, 550)),
                               (600, ["--profile", "Web 800x600"], (800, 550))]:
        name = os.path.join(work, "dpi.png")
        picture.save(name, **({"dpi": (dpi, dpi)} if dpi else {}))
        r = q.run(["export", "--quiet", name, "-", *profile])
        got = bmp_size(r.stdout) if r.returncode == 0 else text(r.stderr)
        if size is None:  # the screen's 1920 x 1080 box at 96 dpi
            size = (1573, 1080)
        check(f"plain export of a {dpi} dpi source {profile}", got == size, f"{got}, want {size}")

    # --- The note when the written size differs from the source's.
    r = q.run(["export", "odd.png", "note.bmp"])
    check("note: the even height", r.returncode == 0 and text(r.stderr) ==
          "qorvu: note: wrote 150 x 104 pixels from a 150 x 103 source: a BMP from this filter "
          "always has an even number of rows\n", text(r.stderr))
    r = q.run(["export", "odd.png", "note.bmp", "--profile", "Web 800x600"])
    check("note: a profile's box", r.returncode == 0 and
          "wrote 800 x 550 pixels from a 150 x 103 source: profile 'Web 800x600' fits it into "
          "8 x 6 in at 100 dpi" in text(r.stderr), text(r.stderr))
    r = q.run(["export", "odd.png", "note.bmp", "--pixels", "40x40"])
    check("note: --pixels", r.returncode == 0 and "wrote 40 x 28 pixels" in text(r.stderr) and
          "--pixels" in text(r.stderr), text(r.stderr))
    r = q.run(["export", "--quiet", "odd.png", "note.bmp", "--pixels", "40x40"])
    check("--quiet: no note", r.returncode == 0 and r.stderr == b"", text(r.stderr))

    # --- Ctrl-C: exit 130, 901 in the message, the old destination untouched.
    big = os.path.join(work, "big.ppm")
    Image.fromarray(rng.integers(0, 256, (4000, 6000, 3), dtype=np.uint8)).save(big)
    stop_dir = os.path.join(work, "stop")
    os.makedirs(stop_dir)
    dest = os.path.join(stop_dir, "big.bmp")
    with open(dest, "wb") as f:
        f.write(b"the old destination")
    # Too late (the export finished) tries earlier; too early (the process had not yet
    # started its handlers, so SIGINT ended it) tries later.
    for delay in (0.35, 0.2, 0.1, 0.6, 0.05, 1.0):
        p = subprocess.Popen([q.exe, "export", big, dest, "--colors", "256"], env=q.env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        time.sleep(delay)
        if p.poll() is None:
            p.send_signal(signal.SIGINT)
        _, err = p.communicate(timeout=60)
        if p.returncode == -signal.SIGINT:
            continue
        if p.returncode == 0:
            with open(dest, "wb") as f:
                f.write(b"the old destination")
            continue
        err = text(err)
        check("Ctrl-C: exit 130, 901 kept, the destination intact",
              p.returncode == 130 and "export failed (901): the export was stopped" in err and
              open(dest, "rb").read() == b"the old destination" and
              os.listdir(stop_dir) == ["big.bmp"],
              f"status {p.returncode}, [{err}], left {os.listdir(stop_dir)}")
        break
    else:
        check("Ctrl-C reached an export", False, "every export finished first")

    # Ctrl-C while standard input is being copied: exit 130, no copy left behind.
    spool_dir = os.path.join(work, "spool")
    os.makedirs(spool_dir)
    p = subprocess.Popen([q.exe, "export", "-", os.path.join(work, "never.bmp")],
                         env=dict(q.env, TMPDIR=spool_dir), stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    p.stdin.write(png[:100])
    p.stdin.flush()
    time.sleep(0.3)
    p.send_signal(signal.SIGINT)
    _, err = p.communicate(timeout=30)
    check("Ctrl-C while reading standard input", p.returncode == 130 and
          "(901): the export was stopped: while reading standard input" in text(err) and
          os.listdir(spool_dir) == [] and not os.path.exists(os.path.join(work, "never.bmp")),
          f"status {p.returncode} [{text(err)}] left {os.listdir(spool_dir)}")

    # SIGKILL while standard input is being copied leaves the copy; the next run
    # removes it.
    p = subprocess.Popen([q.exe, "export", "-", os.path.join(work, "never.bmp")],
                         env=dict(q.env, TMPDIR=spool_dir), stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    p.stdin.write(png[:100])
    p.stdin.flush()
    time.sleep(0.3)
    p.kill()
    p.communicate(timeout=30)
    left = os.listdir(spool_dir)
    r = subprocess.run([q.exe, "export", "--quiet", "-", os.path.join(work, "after.bmp")],
                       env=dict(q.env, TMPDIR=spool_dir), input=png, capture_output=True)
    check("a copy of standard input left by SIGKILL goes at the next run",
          len(left) == 1 and left[0].startswith(".qv-stdin-") and r.returncode == 0 and
          os.listdir(spool_dir) == [], f"left {left}, then {os.listdir(spool_dir)}")

    # --- Printer modes: the same file with and without --save.
    q.printer(300)
    profile_file = os.path.join(q.windir, "qorvu32.INI")
    fresh = open(profile_file, "rb").read()
    for argv, size in [
        (["--resolution", "printer", "--size", "2x2"], (600, 412)),
        (["--resolution", "printer"], None),
        (["--size", "printer"], None),
        (["--size", "printer", "--resolution", "printer", "--colors", "2"], (2400, 1648)),
        (["--profile", "Printer 300 dpi Bi-Level"], (2400, 1648)),
        (["--profile", "Printer 300 dpi Bi-Level", "--resolution", "150"], (1200, 824)),
    ]:
        outs = []
        for save in ([], ["--save"]):
            with open(profile_file, "wb") as f:
                f.write(fresh)
            out = os.path.join(work, "printer.bmp")
            r = q.run(["export", "--quiet", "odd.png", out, *argv, *save])
            outs.append(open(out, "rb").read() if r.returncode == 0 else text(r.stderr))
        ok = isinstance(outs[0], bytes) and outs[0] == outs[1] and (
            size is None or bmp_size(outs[0]) == size)
        check(f"printer mode {argv}: same file with and without --save", ok,
              f"sizes {[bmp_size(o) if isinstance(o, bytes) else o for o in outs]}, want {size}")
    with open(profile_file, "wb") as f:
        f.write(fresh)

    print(f"{len(failures)} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
