#!/usr/bin/env bash
# terminal_test.sh DEMO GOLDEN: drives user_term_demo (the PROFILE template on the
# terminal front end) inside a detached tmux session: checks the drawn dialog
# against the golden capture, then moves the focus, picks 16 Color and RLE with the
# keyboard, answers a message box, chooses a profile from the opened list, presses
# OK and checks the final state. Also checks that without a terminal the dialog
# fails with -1 and a message, and that QORVU_DIALOG=script:FILE is obeyed.
# Exits 77 (skipped) when tmux is missing. UPDATE_GOLDEN=1 rewrites the golden.
set -euo pipefail
demo=$1 golden=$2
work=$(mktemp -d)
session=qvuser$$
cleanup() { tmux -L "$session" kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Without a terminal: -1 and a clear message, nothing drawn.
if "$demo" "$work/none.txt" </dev/null >"$work/none.out" 2>"$work/none.err"; then
  fail "the demo succeeded without a terminal"
fi
grep -q '^result -1$' "$work/none.txt" || fail "no -1 result without a terminal"
grep -q 'needs a terminal' "$work/none.err" || fail "no message without a terminal"
[[ ! -s "$work/none.out" ]] || fail "something was drawn without a terminal"

# The front end from the environment.
printf 'click 219\nclick 228\nkey enter\n' >"$work/script.txt"
QORVU_DIALOG="script:$work/script.txt" "$demo" "$work/script_out.txt" </dev/null
grep -q '^result 1$' "$work/script_out.txt" || fail "script run: $(cat "$work/script_out.txt")"
grep -Eq '^ +228 BUTTON +checked' "$work/script_out.txt" || fail "script run: RLE not checked"

command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }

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
  "env -u QORVU_DIALOG TERM=screen $demo $work/out.txt; echo demo-exit-\$?; sleep 30"
wait_for "BMP Export"
sleep 0.3
capture >"$work/screen.txt"
if [[ "${UPDATE_GOLDEN:-}" == 1 ]]; then
  cp "$work/screen.txt" "$golden"
fi
diff -u "$golden" "$work/screen.txt" || fail "the drawn PROFILE dialog differs from $golden"

# A mouse press (xterm encoding: button, column, row, each plus 32, 1-based) on
# "( )Inverse" clicks it.
byte() { printf "\\x$(printf %x "$1")"; }
click() {
  local b x y
  b=$(byte 32) x=$(byte $((33 + $2))) y=$(byte $((33 + $1)))
  tmux -L "$session" send-keys -t "$session" -l $'\e[M'"$b$x$y"
  sleep 0.15
}
row=$(grep -n -F '( )Inverse ' "$golden" | head -1 | cut -d: -f1)
col=$(sed -n "${row}p" "$golden" | awk '{ print index($0, "( )Inverse ") - 1 }')
click $((row - 1)) "$col"
wait_for "(*)Inverse "
keys M-p # back to the profile list (Alt+P: its label)

# Focus starts on the profile list. Tab reaches the format group at its checked
# button (24 Bit Color); Left moves to 256 Color and clicks it, Left again to 16.
keys Tab
keys Left
keys Left
wait_for "(*)16 Color"
# Tab: Resolution, Size, Translation, File Type, None (RLE is a group of its own).
keys Tab Tab Tab Tab Tab Tab
keys Space
wait_for "(*)RLE"
# Explicit resolution: Alt+R goes to the Resolution group; Up wraps to the
# explicit button, which enables its fields; type 300 into the first.
keys M-r
keys Up
keys Tab
keys BSpace BSpace BSpace 3 0 0
wait_for "300_"
# New... asks in a message box; answer Yes with its mnemonic.
keys M-n
wait_for "Create a profile?"
keys y
wait_for "BMP Export"
# Open the profile list with Space on it (Alt+P), choose the new entry.
keys M-p
keys Space
wait_for "*New"
keys End Enter
keys Enter
wait_for "demo-exit-0"

out=$work/out.txt
grep -q '^result 1$' "$out" || fail "result: $(head -1 "$out")"
check() { grep -Eq "^ +$1 .*$2" "$out" || fail "control $1: expected $2: $(grep -E "^ +$1 " "$out")"; }
check 104 'checked'
check 219 'checked'
check 228 'checked'
check 310 'checked'
check 311 '"300"'
check 313 '"96"'
check 101 'item 3 of 4 "\*New"'
tmux -L "$session" kill-session -t "$session"

# Ctrl-C while the dialog is drawn: the demo dies of SIGINT and the terminal is
# restored (canonical mode and echo back on).
tmux -L "$session" -f /dev/null new-session -d -s "$session" -x 90 -y 30 \
  "trap : INT; env -u QORVU_DIALOG TERM=screen $demo $work/out2.txt; echo demo-exit-\$?; stty -a | tr ' ' '\n' | grep -xE -- '-?(icanon|echo)' | tr '\n' ' '; echo; sleep 30"
wait_for "BMP Export"
keys C-c
wait_for "demo-exit-130"
capture | grep -qx "icanon echo" || { capture >&2; fail "the terminal was not restored after Ctrl-C"; }
echo "terminal test passed"
