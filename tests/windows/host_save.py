#!/usr/bin/python3
"""`--save` in the Windows host against the Linux host: for a few option sets, `wine
qorvu.exe export ... --save` on a copy of the shipped profile file writes through the
real Windows profile functions the same values (every section and key, compared as
values, not as line ends or spacing) and the same profile list as the Linux host on
its own copy; a refused or failed export leaves the profile file byte-identical; a
profile that cannot be replaced (a read-only file or folder) gives the Linux host's
status and message and loses nothing. No scratch file may be left beside the profile.
Skipped (77) when there is no Linux host.
"""
import argparse
import os
import shutil
import stat
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

# The display wine reports, so that screen-based settings agree.
WINE_DISPLAY = "1024x768@96:32"

SAVES = [
    ["--colors", "16", "--rle"],
    ["--colors", "24", "--os2", "--resolution", "150", "--size", "2x3"],
    ["--profile", "Screen", "--colors", "2", "--translate", "gray"],
    ["--profile", "Web 800x600", "--pixels", "120x80", "--win3", "--no-rle"],
]


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def values(data):
    """{section: {key: value}} of an INI file's bytes, comments and spacing aside."""
    found, section = {}, None
    for line in data.decode("latin-1").splitlines():
        line = line.strip()
        if not line or line.startswith(";"):
            continue
        if line.startswith("[") and line.endswith("]"):
            section = found.setdefault(line[1:-1].strip(), {})
        elif "=" in line and section is not None:
            key, value = line.split("=", 1)
            section[key.strip()] = value.strip()
    return found


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Hosts:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.windir = os.path.join(work, "windir")
        os.makedirs(self.windir)
        self.env = dict(os.environ, QORVU_WINDIR=self.windir, QORVU_DISPLAY=WINE_DISPLAY)

    def run(self, platform, argv, ini, source, output):
        """(status, stderr with the profile path as PATH, stdout) of one host's run."""
        if platform == "windows":
            cmd = ["wine", self.args.windows_qorvu]
            path = windows_path
        else:
            cmd = [self.args.linux_qorvu]
            path = os.path.abspath
        names = {"INI": path(ini), "SOURCE": path(source), "OUTPUT": path(output)}
        argv = [names.get(a, a) for a in argv]
        # Files, not pipes: the wine server that the run starts inherits them and
        # would hold a pipe open for seconds after the program has ended.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            r = subprocess.run(cmd + argv, env=self.env, cwd=self.work, stdin=subprocess.DEVNULL,
                               stdout=out, stderr=err, timeout=120)
            out.seek(0)
            err.seek(0)
            stdout, stderr = out.read(), err.read()
        stderr = stderr.decode(errors="replace").replace("\r\n", "\n").strip()
        stdout = stdout.replace(b"\r\n", b"\n").replace(names["INI"].encode(), b"PATH")
        return r.returncode, stderr.replace(names["INI"], "PATH"), stdout


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--windows-qorvu", required=True)
    ap.add_argument("--linux-qorvu", required=True)
    ap.add_argument("--profile", required=True)
    ap.add_argument("--work", required=True)
    args = ap.parse_args()
    args.windows_qorvu = os.path.abspath(args.windows_qorvu)
    args.linux_qorvu = os.path.abspath(args.linux_qorvu)
    if not os.access(args.linux_qorvu, os.X_OK):
        print(f"skipped: no Linux host at {args.linux_qorvu}")
        return 77
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    work = args.work
    hosts = Hosts(args, work)
    shipped = read(args.profile)
    source = os.path.join(work, "s.ppm")
    rng = np.random.default_rng(5)
    Image.fromarray(rng.integers(0, 256, (48, 70, 3), dtype=np.uint8)).save(source)
    failures = []

    def check(name, ok, detail):
        print(f"{'ok  ' if ok else 'FAIL'} {name}{'' if ok else ': ' + detail}")
        if not ok:
            failures.append(name)

    def folder_for(name):
        folder = os.path.join(work, name)
        os.makedirs(folder)
        return folder

    def both(name, argv, prepare=None, output="o.bmp"):
        """Runs argv on each platform's fresh copy of the shipped file; returns
        {platform: (status, message, stdout, profile bytes, scratch files left)}."""
        got = {}
        for platform in ("linux", "windows"):
            folder = folder_for(f"{name}-{platform}")
            ini = os.path.join(folder, "qorvu32.INI")
            with open(ini, "wb") as f:
                f.write(shipped)
            undo = prepare(folder, ini) if prepare else None
            status, err, out = hosts.run(platform, argv, ini, source, os.path.join(folder, output))
            if undo:
                undo()
            left = [n for n in os.listdir(folder) if n.startswith(".qv")]
            got[platform] = (status, err, out, read(ini), left)
        return got

    export = ["export", "--quiet", "SOURCE", "OUTPUT", "--profile-file", "INI", "--save"]
    for n, options in enumerate(SAVES):
        got = both(f"save{n}", export + options)
        (ls, le, _, lini, lleft), (ws, we, _, wini, wleft) = got["linux"], got["windows"]
        listed = {}
        for platform, data in (("linux", lini), ("windows", wini)):
            ini = os.path.join(work, f"listed-{platform}.INI")
            with open(ini, "wb") as f:
                f.write(data)
            listed[platform] = hosts.run(platform, ["profiles", "--profile-file", "INI"], ini,
                                         source, source)
        same_values = values(wini) == values(lini)
        check(f"--save {' '.join(options)}",
              ls == 0 and ws == 0 and same_values and values(wini) != values(shipped)
              and listed["windows"][0] == 0
              and listed["windows"][2] == listed["linux"][2]
              and not wleft and not lleft,
              f"status {ws} (Linux {ls}) [{we}] [{le}], same values {same_values}, "
              f"changed {values(wini) != values(shipped)}, left {wleft} {lleft}, "
              f"profiles {listed['windows'][:2]} against {listed['linux'][:2]}")
        if not same_values:
            lv, wv = values(lini), values(wini)
            for s in sorted(set(lv) | set(wv)):
                if lv.get(s) != wv.get(s):
                    print(f"     [{s}] Linux {lv.get(s)} Windows {wv.get(s)}")

    # A profile in a deep folder: the staging copy's path is longer than the 127
    # characters the system's file search can report, and must still be found.
    deep = "deep-" + "d" * 70
    got = both(deep, export + ["--colors", "16"])
    (ls, le, _, lini, _), (ws, we, _, wini, wleft) = got["linux"], got["windows"]
    check("--save to a profile with a long path",
          ls == 0 and ws == 0 and values(wini) == values(lini) and values(wini) != values(shipped)
          and not wleft,
          f"status {ws} (Linux {ls}) [{we}] [{le}], same values {values(wini) == values(lini)}, "
          f"changed {values(wini) != values(shipped)}, left {wleft}")

    # A refused or failed export with --save: the profile file keeps every byte.
    for name, argv, output in [
        ("usage error", export + ["--colors", "17"], "o.bmp"),
        ("missing source", ["export", "--quiet", "missing.ppm", "OUTPUT", "--profile-file",
                            "INI", "--save", "--colors", "16"], "o.bmp"),
        ("missing output folder", export + ["--colors", "16"], os.path.join("no", "o.bmp")),
    ]:
        got = both(name.replace(" ", "-"), argv, output=output)
        (ls, le, _, lini, _), (ws, we, _, wini, wleft) = got["linux"], got["windows"]
        check(f"--save with a {name}", ws == ls != 0 and wini == shipped and not wleft,
              f"status {ws} (Linux {ls}), profile {'kept' if wini == shipped else 'CHANGED'}, "
              f"left {wleft} [{we}]")

    # A profile the process cannot replace. Run as root, a read-only folder does not
    # stop the replacement on either platform; the two must still agree.
    def read_only_file(folder, ini):
        os.chmod(ini, 0o444)
        return lambda: os.chmod(ini, 0o644)

    def read_only_folder(folder, ini):
        os.chmod(folder, 0o555)
        return lambda: os.chmod(folder, stat.S_IRWXU)

    for name, prepare in [("read-only file", read_only_file),
                          ("read-only folder", read_only_folder)]:
        got = both(name.replace(" ", "-"), export + ["--colors", "16"], prepare)
        (ls, le, _, lini, lleft), (ws, we, _, wini, wleft) = got["linux"], got["windows"]
        kept = wini == shipped if ws != 0 else values(wini) == values(lini)
        check(f"--save to a {name}", ws == ls and we == le and kept and not wleft,
              f"status {ws} (Linux {ls}), [{we}] against [{le}], profile "
              f"{'as it should be' if kept else 'LOST OR WRONG'}, left {wleft}")
        print(f"     {name}: status {ws}, [{we}]")

    print(f"{len(failures)} failure(s)" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
