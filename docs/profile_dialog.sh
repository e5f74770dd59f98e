#!/usr/bin/env bash
# docs/profile_dialog.sh [BUILD [OUT]]: draws the PROFILE dialog of the Windows build
# (BUILD, default build-windows) with wine under a virtual X server and saves the
# dialog's picture to OUT (default docs/profile_dialog.png): `qorvu.exe edit` over a
# copy of the shipped profile file, the dialog from the module's own resources.
# Needs xvfb and imagemagick (import); wine runs in a prefix of its own in BUILD.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-windows}" && pwd)
out=${2:-$root/docs/profile_dialog.png}
work=$(mktemp -d)
export WINEPREFIX=$build/wineprefix-docs WINEDEBUG=-all
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
cp "$root/setup/qorvu32.INI" "$work/profiles.ini"
wine "$build/out/qorvu.exe" edit --profile-file "Z:$work/profiles.ini" >/dev/null 2>&1 &
edit=$!
# The dialog is up once a window of its size is mapped.
for _ in $(seq 120); do
  xwininfo -root -tree 2>/dev/null | grep -q ' 504x299+' && break
  sleep 0.5
done
sleep 1
import -window root "$work/screen.png"
kill $edit 2>/dev/null || true
wineserver -k 2>/dev/null || true
/usr/bin/python3 - "$work/screen.png" "$out" <<'PY'
import sys
import numpy as np
from PIL import Image
im = Image.open(sys.argv[1]).convert("RGB")
ys, xs = np.nonzero(np.asarray(im).sum(axis=2) > 0)
im.crop((xs.min(), ys.min(), xs.max() + 1, ys.max() + 1)).save(sys.argv[2], optimize=True)
PY
echo "$out"
