#!/bin/sh
# wine_prefix.sh PREFIX: makes the tests' own wine prefix (the first start of a new
# prefix takes a while) and waits until wine has settled, so that the tests that
# follow start in a ready prefix.
set -e
export WINEPREFIX="$1" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1 || wine cmd /c exit >/dev/null 2>&1
wineserver -w
# The new user's folders (Desktop, Documents, ...) are links to $HOME; the tests' prefix
# keeps them inside itself, so nothing a test does or searches reaches the home folder.
for link in "$WINEPREFIX"/drive_c/users/*/*; do
  if [ -L "$link" ]; then rm -f "$link" && mkdir "$link"; fi
done
test -d "$WINEPREFIX/drive_c/windows"
