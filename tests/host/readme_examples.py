"""The README's "Using qorvu" section and the manual page against the program: every
example command of the section runs (in a folder with the pictures it names) and
writes what its comment promises; the scripts it shows are written out first. The
options and commands that the program's help lists appear in the README, in the
manual page and in the bash completion; the manual page formats without warnings
and shows the same examples.
"""
import argparse
import io
import os
import re
import shutil
import subprocess
import sys

from PIL import Image


def section(readme, title):
    start = readme.index(f"## {title}\n")
    end = readme.find("\n## ", start + 1)
    return readme[start:end if end >= 0 else len(readme)]


def blocks(md, lang):
    return re.findall(r"```" + lang + r"\n(.*?)```", md, re.S)


def bmp_info(path):
    """(width, height, bits, compression) read from the file's own header."""
    data = open(path, "rb").read()
    im = Image.open(io.BytesIO(data))
    im.load()
    hsize = int.from_bytes(data[14:18], "little")
    bits = int.from_bytes(data[28:30], "little") if hsize >= 40 else data[24]
    compression = int.from_bytes(data[30:34], "little") if hsize >= 40 else 0
    return im.size[0], im.size[1], bits, compression


def man_text(source):
    """The page's source with the escapes that matter here undone."""
    return source.replace("\\-", "-").replace("\\e", "\\")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qorvu", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--source-dir", required=True)
    args = ap.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    work = os.path.join(args.work, "examples")
    os.makedirs(work)
    bindir = os.path.join(args.work, "bin")
    os.makedirs(bindir)
    os.symlink(args.qorvu, os.path.join(bindir, "qorvu"))
    windir = os.path.join(args.work, "windir")
    os.makedirs(windir)
    env = dict(os.environ, PATH=bindir + os.pathsep + os.environ["PATH"], QORVU_WINDIR=windir,
               QORVU_DISPLAY="1920x1080@96:32")
    env.pop("XDG_CONFIG_HOME", None)
    failures = []

    def check(name, ok, detail=""):
        print(f"{'ok  ' if ok else 'FAIL'} {name}{': ' + detail if detail and not ok else ''}")
        if not ok:
            failures.append(name)

    src = args.source_dir
    readme = open(os.path.join(src, "README.md")).read()
    using = section(readme, "Using qorvu")
    manual_source = open(os.path.join(src, "host", "qorvu.1")).read()
    manual = man_text(manual_source)

    # The pictures the examples name.
    rose = Image.open(os.path.join(src, "tests", "data", "rose.png")).convert("RGB")
    rose.save(os.path.join(work, "photo.jpg"), quality=90)
    shutil.copy(os.path.join(src, "tests", "data", "wmf", "shapes.wmf"),
                os.path.join(work, "drawing.wmf"))
    os.makedirs(os.path.join(work, "scans"))
    for i, box in enumerate([(0, 0, 60, 41), (10, 5, 90, 70), (3, 3, 50, 97)]):
        rose.crop(box).save(os.path.join(work, "scans", f"scan{i}.png"))

    # The scripts the section shows, under the names their first lines give.
    for block in blocks(using, "text"):
        m = re.match(r"# (\S+\.txt):", block)
        if m:
            open(os.path.join(work, m.group(1)), "w").write(block)

    commands = [line for block in blocks(using, "sh") for line in block.splitlines()
                if line.strip()]
    check("the section has examples", len(commands) >= 8, str(commands))
    for line in commands:
        r = subprocess.run(["bash", "-c", line], cwd=work, env=env, capture_output=True,
                           timeout=120)
        check(f"example runs: {line}", r.returncode == 0,
              f"status {r.returncode} [{r.stderr.decode(errors='replace').strip()}]")
        shown = line.split("  #")[0].strip()
        check(f"the manual page shows it: {shown}", all(
            part in manual for part in shown.split(" | ")), shown)

    # What each example promises, from its output.
    def at(name):
        return os.path.join(work, name)

    pw, ph = rose.size
    even = ph + (ph & 1)
    promises = [
        ("photo.bmp", lambda w, h, b, c: (w, h, b) == (pw, even, 24)),
        ("photo-256.bmp", lambda w, h, b, c: (w, h, b, c) == (pw, even, 8, 1)),
        ("print.bmp", lambda w, h, b, c: b == 1 and w <= 1800 and h <= 1200 and
         (w == 1800 or h == 1200)),
        ("drawing.bmp", lambda w, h, b, c: b == 24 and w > 0),
        ("thumb.bmp", lambda w, h, b, c: b == 4 and max(w, h) in (160, 161)),
        ("photo-mine.bmp", lambda w, h, b, c: (w, h, b, c) == (pw, even, 8, 1)),
    ]
    for name, promise in promises:
        ok = os.path.exists(at(name)) and promise(*bmp_info(at(name)))
        check(f"example output {name}", ok, str(bmp_info(at(name))) if os.path.exists(at(name))
              else "missing")
    check("piped.bmp equals photo.bmp", os.path.exists(at("piped.bmp")) and
          open(at("piped.bmp"), "rb").read() == open(at("photo.bmp"), "rb").read())
    scans = sorted(os.listdir(at("scans")))
    check("the batch wrote every scan",
          scans == sorted([f"scan{i}.{e}" for i in range(3) for e in ("png", "bmp")]), str(scans))
    wmf_96 = subprocess.run([args.qorvu, "export", "--quiet", "drawing.wmf", "-",
                             "--resolution", "96"], cwd=work, env=env, capture_output=True).stdout
    w96 = Image.open(io.BytesIO(wmf_96)).size[0]
    check("the metafile at 600 dpi has 6.25 times the pixels across of 96 dpi",
          abs(bmp_info(at("drawing.bmp"))[0] - w96 * 6.25) <= 2,
          f"{bmp_info(at('drawing.bmp'))[0]} against {w96}")

    # The program's options and commands in the README, the page and the completion.
    export_help = subprocess.run([args.qorvu, "help", "export"], env=env,
                                 capture_output=True).stdout.decode()
    options = sorted(set(re.findall(r"^  (--[a-z0-9-]+)", export_help, re.M)))
    check("the export help lists options", len(options) >= 14, str(options))
    completion = subprocess.run(
        ["bash", "-c", f"source {os.path.join(src, 'host', 'qorvu.bash')}; "
         "COMP_WORDS=(qorvu export --); COMP_CWORD=2; _qorvu; printf '%s\\n' \"${COMPREPLY[@]}\""],
        env=env, capture_output=True).stdout.decode().split()
    for option in options:
        check(f"{option} in the README", f"`{option}" in using)
        named = re.compile(rf"(?<![\w-]){re.escape(option)}(?![\w-])")
        check(f"{option} in the manual page", named.search(manual) is not None)
        check(f"{option} in the completion", option in completion)
    usage = subprocess.run([args.qorvu, "--help"], env=env, capture_output=True).stdout.decode()
    for command in re.findall(r"^  qorvu (\S+)", usage, re.M):
        check(f"command {command} in the README", f"qorvu {command}" in using)
        check(f"command {command} in the manual page", f".B qorvu {command}" in manual or
              f".B {command}" in manual)
    for status in ("0", "1", "2", "130"):
        check(f"exit status {status} in both", f".B {status}\n" in manual and
              re.search(rf"\b{status} (done|the command|a usage|stopped)", using) is not None)
    r = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-z",
                        os.path.join(src, "host", "qorvu.1")], capture_output=True)
    check("the manual page formats without warnings", r.returncode == 0 and not r.stderr,
          r.stderr.decode(errors="replace"))

    print(f"{len(failures)} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
