#!/usr/bin/env bash
# edit_terminal_test.sh QORVU GOLDEN: runs `qorvu edit` on the terminal front end
# inside a detached tmux session, as a user at a terminal: compares the drawn profile
# dialog with the golden capture, moves the focus with Tab, picks 16 Color with an
# arrow key and RLE with Space, types an explicit resolution (first one that is
# refused with a message), presses OK with Enter, and checks that the profile file
# holds the result.
# Exits 77 (skipped) when tmux is missing. UPDATE_GOLDEN=1 rewrites the golden.
set -euo pipefail
qorvu=$1 golden=$2
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }
work=$(mktemp -d)
session=qvedit$$
cleanup() { tmux -L "$session" kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/windir" "$work/temp"
ini=$work/windir/qorvu32.INI
printf '%s\r\n' '[qorvu]' '~Header=Terminal Profiles' '~Mode=Start' '~Default Mode=Start' \
  'Start=qorvu.1' '' '[Start]' 'Driver=qorvu.1' 'File Type=331' 'Compression Mode=224' \
  'Color Format=221' 'Color Mode=103' 'Resolution Mode=309' 'X Resolution=96' \
  'Y Resolution=96' 'Size Mode=602' 'Width=6.67' 'Height=5' >"$ini"

capture() { tmux -L "$session" capture-pane -p -t "$session" | sed -e 's/[[:space:]]*$//'; }
# Waits until the pane shows text (a fixed string), for at most 5 seconds.
wait_for() {
  for _ in $(seq 50); do
    capture | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  capture >&2
  fail "the screen never showed: $1"
}
keys() { tmux -L "$session" send-keys -t "$session" "$@"; sleep 0.15; }

tmux -L "$session" -f /dev/null new-session -d -s "$session" -x 90 -y 30 \
  "env -u QORVU_DIALOG QORVU_WINDIR='$work/windir' TMPDIR='$work/temp' TERM=screen \
   '$qorvu' edit --profile-file '$ini'; echo edit-exit-\$?; sleep 30"
wait_for "Terminal Profiles"
sleep 0.3
capture >"$work/screen.txt"
if [[ "${UPDATE_GOLDEN:-}" == 1 ]]; then
  cp "$work/screen.txt" "$golden"
fi
diff -u "$golden" "$work/screen.txt" || fail "the drawn profile dialog differs from $golden"

# The focus starts on the profile list; Tab enters the format group at its checked
# button (256 Color), Left moves to 16 Color and presses it.
keys Tab
keys Left
wait_for "(*)16 Color"
# Tab on: Resolution, Size, Color Translation, File Type, None, then RLE (a group of
# its own); Space presses it.
keys Tab Tab Tab Tab Tab Tab
keys Space
wait_for "(*)RLE"
# Alt+R: the Resolution group at its checked button (Source); Down moves to the
# explicit button, which enables the fields; Tab to the first, which takes 150 in
# place of 96.
keys M-r
keys Down
keys Tab
# A resolution of 0 is refused: Enter presses OK, a message box says why, and its OK
# (Enter) gives the focus back to the field, which then takes 150.
keys BSpace BSpace BSpace 0
wait_for "0_"
keys Enter
wait_for "Enter a resolution from 1 to 32767"
keys Enter
for _ in $(seq 50); do
  capture | grep -qF "Enter a resolution" || break
  sleep 0.1
done
keys BSpace 1 5 0
wait_for "150_"
# Enter in an edit field presses the default button, OK.
keys Enter
wait_for "edit-exit-0"
capture | grep -qF "dialog ended with OK (1)" || { capture >&2; fail "no OK reported"; }

section=$(sed -n '/^\[Start\]/,$p' "$ini" | tr -d '\r')
for line in 'Color Format=219' 'Compression Mode=228' 'Resolution Mode=310' \
  'X Resolution=150' 'Y Resolution=96' 'File Type=331'; do
  grep -qxF "$line" <<<"$section" || fail "the profile lacks '$line': $section"
done
echo "terminal edit test passed"
