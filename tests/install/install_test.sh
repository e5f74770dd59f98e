#!/bin/sh
# install_test.sh BUILD SOURCE WORK: installs the build folder into a fresh prefix and
# exports a picture with the installed host from an unrelated folder. The installed
# host must find its modules (lib/qorvu/) and, on the first run, copy the shipped
# profile file (share/qorvu/) into an empty Windows directory; its picture must match
# the build folder's host byte for byte.
set -eu
build=$1 src=$2 work=$3
rm -rf "$work"
mkdir -p "$work/win-installed" "$work/win-build" "$work/elsewhere"
cmake --install "$build" --prefix "$work/inst" >/dev/null
cd "$work/elsewhere"
QORVU_WINDIR="$work/win-installed" "$work/inst/bin/qorvu" export \
  "$src/tests/data/rose.png" installed.bmp --colors 16 --rle
QORVU_WINDIR="$work/win-build" "$build/out/qorvu" export \
  "$src/tests/data/rose.png" built.bmp --colors 16 --rle
cmp installed.bmp built.bmp
cmp "$work/win-installed/qorvu32.INI" "$src/setup/qorvu32.INI"
test ! -e "$work/inst/lib/qorvu/qorvu32.INI"
echo "installed host: same picture, shipped profile copied"
