#!/usr/bin/python3
"""`wine qorvu.exe edit --script` on the real dialogs against the Linux host's scripted
dialogs: a table of scripts, each played by both hosts on copies of the same profile
file. Both must print the same final state of the profile dialog (the profile file's
own path and the dialog's window handles aside), fail at the same line with the same
message, end with the same exit status, and leave the same profile values (wine's
INI writer keeps its own spacing, blank lines and line ends, so values are compared,
not bytes).

The real dialogs need a display (headless wine cannot create a window): the test
starts a virtual X server of its own, and runs wine in a prefix of its own (made on
first use), so that no other test's wine processes share its display or its
foreground window. The scripts run one at a time for the same reason. The Linux
display is set to what wine reports, so that both dialogs enable the same colour
formats; neither platform has a default printer here.

Left out of the table, because the two dialog managers differ there: what an arrow
key does beyond moving the focus between the buttons of one radio group (wine does not
click the button it reaches, the stand-in does; from the last format button wine's Down
goes to the Resolution group box, the stand-in's to the profile list), and Alt+D
(wine's focus goes to the checked RLE button, the stand-in's to None).
"""
import argparse
import select
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

WINDOW = re.compile(r"host told: window \d+,")

# The profile file of the Linux dialog tests (tests/dialogs/profiles_fixture.h).
TEST_PROFILES = """[qorvu]
~Header=Test Profiles
~Mode=Base
~Default Mode=Photo Archive
Base=qorvu.1
*Mine=qorvu.1
Three Hundred=qorvu.1
Photo Archive=qorvu.1
OS2 Sixteen=qorvu.1

[Base]
Driver=qorvu.1
File Type=331
Compression Mode=228
Color Format=219
Color Mode=103
Resolution Mode=310
X Resolution=150
Y Resolution=120
Size Mode=603
Width=4.5
Height=3

[*Mine]
Driver=qorvu.1
Color Format=221
Resolution Mode=310
X Resolution=100
Y Resolution=100
Size Mode=603
Width=1
Height=2

[Three Hundred]
Driver=qorvu.1
Resolution Mode=300
X Resolution=72
Y Resolution=72

[Photo Archive]
Driver=qorvu.1
Color Format=222
Color Mode=106
Resolution Mode=309
Size Mode=602

[OS2 Sixteen]
Driver=qorvu.1
File Type=332
Color Format=219
Compression Mode=228
""".replace("\n", "\r\n")

BAD_FIELD = ("Enter a resolution from 1 to 32767 pels per inch and a width and height "
             "from 0.03125 to 22 inches.")

# name, profile file ("test" or "shipped"), options, expected exit status, script lines.
CASES = [
    ("radio buttons and OK", "test", [], 0,
     ["expect hidden 113", "click 221", "click 224", "expect checked 224", "click 1"]),
    ("compression group follows format and file type", "test", [], 0,
     ["click 222", "expect disabled 224", "expect disabled 228", "expect checked 228",
      "click 332", "click 221", "expect disabled 228", "click 331", "expect enabled 228",
      "click 1"]),
    ("every setting group, then Cancel", "test", [], 0,
     ["click 224", "click 104", "click 222", "click 332", "click 307", "click 600",
      "expect disabled 311", "key escape"]),
    ("edit fields and switching profiles", "test", [], 0,
     ["choose 101 *Mine", "expect enabled 112", "type 311 200", "type 313 210",
      "type 321 7.5", "type 323 2.25", "choose 101 Base", "expect text 311 150",
      "expect text 321 4.5", "expect checked 219", "choose 101 *mine",
      "expect text 311 200", "click 1"]),
    ("explicit values at their limits", "test", [], 0,
     ["type 311 32767", "type 313 1", "type 321 22", 'type 323 " 0.03125 "', "click 1"]),
    ("a refused value, then Cancel", "test", [], 0,
     ["type 321 2", "type 311 abc", "click 1", "expect dialog MessageBox",
      "expect message " + BAD_FIELD, "answer ok", "expect dialog PROFILE",
      "expect focus 311", "key escape"]),
    ("refused values mended, then OK", "test", [], 0,
     ["type 323 0", "type 313 40000", "click 1", "answer ok", "expect focus 313",
      "type 313 300", "click 1", "answer ok", "expect focus 323", "type 323 2.5",
      "click 1"]),
    ("a new profile through NEW", "shipped", [], 0,
     ["click 111", "expect dialog NEW", "expect caption New Profile Menu", "expect hidden 113",
      "type 401 Photos", 'choose 403 "256 Color RLE"', "click 1", "expect dialog PROFILE",
      "expect text 101 *Photos", "expect enabled 112", "expect focus 111", "click 1"]),
    ("NEW refuses an empty and an existing name", "test", [], 0,
     ["click 111", "click 1", "expect dialog MessageBox", "expect caption qorvu32.FLT",
      "expect message the profile name is empty", "answer ok", "expect dialog NEW",
      "expect focus 401", "type 401 mINE", "click 1", "expect dialog MessageBox", "answer ok",
      "expect focus 401", "click 2", "expect dialog PROFILE", "expect focus 111", "click 1"]),
    ("a new profile, changed, deleted, then Cancel", "test", [], 0,
     ["click 111", "type 401 Fresh", "click 1", "expect text 101 *Fresh", "click 222",
      "click 104", "type 311 300", "choose 101 *Mine", "click 112", "key escape"]),
    ("Delete only for user profiles", "test", [], 0,
     ["expect disabled 112", "choose 101 Three Hundred", "expect checked 309",
      "expect disabled 112", "choose 101 *Mine", "expect enabled 112", "click 112",
      "expect items 101 Base|Three Hundred|Photo Archive|OS2 Sixteen",
      "expect text 101 Photo Archive", "expect checked 106", "expect focus 1", "click 1"]),
    ("keys: mnemonic, arrows, space, tab and enter", "test", [], 0,
     ["key alt-n", "expect dialog NEW", "key escape", "expect dialog PROFILE", "key alt-r",
      "expect focus 310", "key tab", "expect focus 311", "key shift-tab", "expect focus 310",
      "click 215", "key right", "expect focus 219", "key space", "expect checked 219",
      "key left", "key space", "expect checked 215", "click 104", "key enter"]),
    ("keys: enter in an edit field presses OK", "test", [], 0,
     ["click 311", "expect focus 311", "key enter"]),
    ("a name over the field's limit is cut", "test", [], 0,
     ["click 111", "type 401 " + "Long" * 80, "click 1", "click 1"]),
    ("the script ends while a message box is open", "test", [], 0,
     ["type 311 abc", "click 1", "expect dialog MessageBox"]),
    ("a message box has only its own buttons", "test", [], 1,
     ["type 311 abc", "click 1", "answer yes"]),
    ("the script ends while the dialog is open", "test", [], 0,
     ["click 221", "# nothing more: Escape"]),
    ("an expectation that does not hold", "test", [], 1,
     ["click 222", "expect checked 215", "click 1"]),
    ("a failure inside NEW cancels both dialogs", "test", [], 1,
     ["click 222", "click 111", "type 401 Lost", "click 999", "click 1"]),
    ("actions the dialog refuses", "test", [], 1,
     ["click 112"]),
    ("a hidden control", "test", [], 1, ["click 113"]),
    ("no such entry", "test", [], 1, ["choose 101 Nowhere"]),
    ("an unknown action", "test", [], 1, ["press 1"]),
    ("the host callback: Help in both dialogs", "test", ["--callback"], 0,
     ["expect visible 113", "click 113", "click 111", "expect visible 113", "click 113",
      "click 2", "key escape"]),
]


def windows_path(path):
    """The name wine gives a Linux path (drive Z: is the root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def profile_values(path):
    """{section: {key: value}} of an INI file, comments and spacing aside."""
    values, section = {}, None
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    for line in text.splitlines():
        line = line.strip()
        if not line or line.startswith(";"):
            continue
        if line.startswith("[") and line.endswith("]"):
            section = values.setdefault(line[1:-1], {})
        elif "=" in line and section is not None:
            key, value = line.split("=", 1)
            section[key.strip()] = value.strip()
    return values


def shown(result, profile):
    """What a host printed, with the profile file's path and window handles aside."""
    out = result.stdout.decode("latin-1").replace("\r\n", "\n")
    out = out.replace("profile file: " + profile + "\n", "profile file: PROFILE\n")
    out = WINDOW.sub("host told: window W,", out)
    err = [line for line in result.stderr.decode("latin-1").replace("\r\n", "\n").splitlines()
           if line.startswith(("dialog script:", "qorvu:"))]
    return out, err


def wine_display(windows_exe, env):
    r = subprocess.run(["wine", windows_exe, "info"], env=env, capture_output=True, text=True,
                       timeout=120)
    m = re.search(r"display:\s+(\d+) x (\d+) pixels, (\d+) x \d+ dpi, (\d+) bit", r.stdout)
    if not m:
        raise SystemExit("cannot read the display from `qorvu.exe info`:\n" + r.stdout + r.stderr)
    return f"{m.group(1)}x{m.group(2)}@{m.group(3)}:{m.group(4)}"


def run_case(work, number, case, hosts):
    """Plays one row of CASES through both hosts; returns the Windows exit status and
    the seconds it took under wine and the differences found."""
    name, profile, options, status, lines = case
    windows_exe, linux_exe, wine_env, linux_env, shipped = hosts
    folder = os.path.join(work, f"case{number:02d}")
    os.makedirs(os.path.join(folder, "windows"))
    os.makedirs(os.path.join(folder, "linux"))
    script = os.path.join(folder, "script.txt")
    with open(script, "w") as f:
        f.write("\n".join(lines) + "\n")
    body = shipped if profile == "shipped" else TEST_PROFILES.encode()
    ini = {side: os.path.join(folder, side, "qorvu32.INI") for side in ("windows", "linux")}
    for path in ini.values():
        with open(path, "wb") as f:
            f.write(body)
    begun = time.monotonic()
    w = subprocess.run(["wine", windows_exe, "edit", "--profile-file", windows_path(ini["windows"]),
                        "--script", windows_path(script), *options], env=wine_env,
                       capture_output=True, timeout=120, stdin=subprocess.DEVNULL)
    seconds = time.monotonic() - begun
    lx = subprocess.run([linux_exe, "edit", "--profile-file", ini["linux"], "--script", script,
                         *options], env=linux_env, capture_output=True, timeout=60,
                        stdin=subprocess.DEVNULL)
    w_out, w_err = shown(w, windows_path(ini["windows"]))
    l_out, l_err = shown(lx, ini["linux"])
    problems = []
    if lx.returncode != status:
        problems.append(f"the Linux host ended with {lx.returncode}, the table says {status}")
    if w.returncode != lx.returncode:
        problems.append(f"exit status {w.returncode} on Windows, {lx.returncode} on Linux")
    if w_out != l_out:
        problems.append("the printed state differs:\n--- Windows\n" + w_out + "--- Linux\n" +
                        l_out)
    if w_err != l_err:
        problems.append(f"the messages differ: Windows {w_err}, Linux {l_err}")
    if "dialog PROFILE" not in l_out:
        problems.append("no final state printed:\n" + l_out)
    w_values, l_values = profile_values(ini["windows"]), profile_values(ini["linux"])
    if w_values != l_values:
        problems.append(f"the profile values differ:\n--- Windows\n{w_values}\n--- Linux\n"
                        f"{l_values}")
    return w.returncode, seconds, problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--windows-qorvu", required=True)
    ap.add_argument("--linux-qorvu", required=True)
    ap.add_argument("--profile", required=True, help="the shipped profile file")
    ap.add_argument("--work", required=True)
    ap.add_argument("--prefix", required=True, help="the wine prefix of this test")
    a = ap.parse_args()
    if not os.access(a.linux_qorvu, os.X_OK):
        print(f"no Linux host at {a.linux_qorvu}: skipped")
        return 77
    shutil.rmtree(a.work, ignore_errors=True)
    os.makedirs(a.work)
    xvfb, display = start_xvfb()
    try:
        wine_env = dict(os.environ, WINEDEBUG="-all", WINEPREFIX=os.path.abspath(a.prefix),
                        DISPLAY=display, WINEDLLOVERRIDES="mscoree,mshtml=")
        make_prefix(wine_env)
        return compare(a, wine_env)
    finally:
        subprocess.run(["wineserver", "-k"], env=wine_env, capture_output=True, timeout=60)
        xvfb.terminate()
        xvfb.wait(timeout=30)


def start_xvfb():
    """A virtual X server of this test's own; returns it and its DISPLAY."""
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                             "-nolisten", "tcp"], pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        if not select.select([read], [], [], 30)[0]:
            xvfb.kill()
            raise SystemExit("Xvfb did not start")
        chunk = os.read(read, 16)
        if not chunk:
            raise SystemExit("Xvfb did not start")
        number += chunk
    os.close(read)
    return xvfb, ":" + number.decode().strip()


def make_prefix(env):
    """The test's own wine prefix, made on first use, and its server. Its windows are not left to a
    window manager (there is none on the virtual server): hiding a managed window
    makes wine wait a second for the manager each time."""
    quiet = dict(env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                 stderr=subprocess.DEVNULL)
    if not os.path.isdir(os.path.join(env["WINEPREFIX"], "drive_c", "windows")):
        # Made as the other Windows tests' prefix is (its user folders its own).
        subprocess.run(["sh", os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                           "wine_prefix.sh"), env["WINEPREFIX"]],
                       timeout=300, check=True, **quiet)
    # A wine server (and desktop process) started here, kept until the end, without
    # the standard output of a host run: one a host run started would hold that
    # run's pipes open for the seconds it lingers.
    subprocess.run(["wineserver", "-p"], timeout=60, check=True, **quiet)
    subprocess.run(["wine", "reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed",
                    "/d", "N", "/f"], timeout=120, check=True, **quiet)


def compare(a, wine_env):
    linux_env = dict(os.environ)
    linux_env.pop("XDG_CONFIG_HOME", None)
    linux_env.pop("QORVU_DIALOG", None)
    linux_env["QORVU_WINDIR"] = tempfile.mkdtemp(prefix="windir-", dir=a.work)
    linux_env["QORVU_DISPLAY"] = wine_display(a.windows_qorvu, wine_env)
    with open(a.profile, "rb") as f:
        shipped = f.read()
    started = time.monotonic()
    hosts = (a.windows_qorvu, a.linux_qorvu, wine_env, linux_env, shipped)
    # One at a time: dialogs of several processes at once take the activation, and so
    # the focus, from each other.
    results = [run_case(a.work, number, case, hosts) for number, case in enumerate(CASES)]
    failures = []
    for (name, _, _, _, _), (returncode, seconds, problems) in zip(CASES, results):
        print(f"{'same' if not problems else 'DIFFERENT'}: {name} (exit {returncode}, "
              f"{seconds:.1f} s under wine)")
        if problems:
            failures.append(name)
            for p in problems:
                print("  " + p.replace("\n", "\n  "))
    print(f"{len(CASES)} scripts in {time.monotonic() - started:.1f} s, "
          f"{len(failures)} different")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
