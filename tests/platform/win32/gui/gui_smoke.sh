#!/usr/bin/env bash
# Runs the GTK smoke program on a virtual X display and drives it with xdotool:
# an accelerator key, the menu bar from the keyboard (F10, Alt, Alt + mnemonic),
# a menu choice, the dialog, a message box, the help window and Escape. Fails when the program's log lacks what each step must produce.
# Usage: gui_smoke.sh PROGRAM OUTPUT_DIR
set -euo pipefail
program=$1
out=$2

if [ "${3:-}" != "--inner" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$program" "$out" --inner
fi

log=$out/gui_smoke.log
rm -f "$log" "$out"/gui_smoke_*.png
"$program" >"$log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

fail() {
  echo "gui smoke: $1"
  echo "---- program log"
  cat "$log"
  exit 1
}

# Waits until the log has a line matching $1.
expect() {
  for _ in $(seq 1 200); do
    grep -q -- "$1" "$log" && return 0
    kill -0 $pid 2>/dev/null || fail "program ended before: $1"
    sleep 0.1
  done
  fail "missing: $1"
}

shot() { import -window root "$out/gui_smoke_$1.png"; }

# Gives window $1 the focus and presses $2 until the log has a line matching
# $3: on a loaded machine a dialog can be on screen before it takes keys, and
# a key it never saw is pressed again.
press_until() {
  for _ in 1 2 3 4 5; do
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    xdotool key "$2"
    for _ in $(seq 1 40); do
      grep -q -- "$3" "$log" && return 0
      sleep 0.1
    done
  done
  fail "missing: $3"
}

wid=$(xdotool search --sync --onlyvisible --name '^KelvaneSmoke$' | head -1)
[ -n "$wid" ] || fail "no window"
expect "window 1"
xdotool windowfocus --sync "$wid"
sleep 0.5

# An accelerator: the command and the key messages both arrive.
xdotool key s
expect "command 40006"
expect "key 83"
expect "char 115"
shot main

# A menu choice with the pointer and the keyboard: 表示 → ワイヤーフレーム.
eval "$(xdotool getwindowgeometry --shell "$wid")"
xdotool mousemove $((X + 80)) $((Y + 12)) click 1
sleep 0.5
shot menu_open
xdotool key Down Down Down Down Return
expect "command 40007"
xdotool mousemove $((X + 80)) $((Y + 12)) click 1
sleep 0.5
shot menu_checked
xdotool key Escape
sleep 0.3

# The frame-time dialog: type a number, Enter presses OK.
xdotool windowfocus --sync "$wid"
xdotool key F5
expect "initdialog"
dialog=$(xdotool search --sync --onlyvisible --name '^画面描画時間の変更$' | head -1)
xdotool windowfocus --sync "$dialog"
sleep 0.5
xdotool type --delay 50 -- "-30"
sleep 0.3
shot dialog
press_until "$dialog" Return "dialog ok -30 1"
expect "dialog result 1"

# An error message box, answered with Enter.
xdotool windowfocus --sync "$wid"
xdotool key F2
box=$(xdotool search --sync --onlyvisible --name '^エラー$' | head -1)
xdotool windowfocus --sync "$box"
sleep 0.5
shot messagebox
press_until "$box" Return "messagebox 1"

# The About box from the menu (ヘルプ → Kelvane について), closed with Enter.
xdotool mousemove $((X + 137)) $((Y + 12)) click 1
sleep 0.5
xdotool key Down Down Return
expect "command 40002"
about=$(xdotool search --sync --onlyvisible --name '^Kelvaneのバージョン情報$' | head -1)
sleep 0.5
shot about
press_until "$about" Return "about closed"

# The help window.
xdotool windowfocus --sync "$wid"
xdotool key F1
expect "help 1"
sleep 0.5
shot help
# Escape closes the help window.
helpwin=$(xdotool search --sync --onlyvisible --name '^Kelvaneのヘルプ$' | head -1)
xdotool windowfocus --sync "$helpwin"
xdotool key Escape
for _ in $(seq 1 50); do xdotool search --onlyvisible --name '^Kelvaneのヘルプ$' >/dev/null || break; sleep 0.1; done
xdotool search --onlyvisible --name '^Kelvaneのヘルプ$' >/dev/null && fail "Escape left the help window open"
grep -q "^key 27$" "$log" && fail "Escape in the help window reached the program"

# The menu bar from the keyboard. F10 opens ファイル and Right moves on to 表示;
# Escape closes the menu and never reaches the program (which Escape would end).
xdotool windowfocus --sync "$wid"
sleep 0.3
xdotool key F10
expect "syscommand 1 f100 0"
sleep 0.5
shot menu_f10
xdotool key Right
sleep 0.3
shot menu_f10_right
xdotool key Escape
sleep 0.3
# Alt pressed and released alone opens ファイル; "g" chooses Go/Stop, whose
# text starts with that letter.
xdotool key Alt_L
expect "syscommand 2 f100 0"
sleep 0.5
shot menu_alt
xdotool key g
expect "command 40004"
# Alt with a popup's mnemonic opens it; the item's mnemonic chooses it.
xdotool key alt+t
expect "syscommand 3 f100 116"
sleep 0.5
shot menu_mnemonic
xdotool key p
expect "command 40100"
grep -q "^key 27$" "$log" && fail "Escape in the menu reached the program"

# Escape ends the program.
xdotool windowfocus --sync "$wid"
xdotool key Escape
expect "key 27"
for _ in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && fail "program still running after Escape"
wait $pid || fail "program failed"
trap - EXIT
grep -q "exit 0" "$log" || fail "no clean exit"
if grep -E -q "CRITICAL|WARNING" "$log"; then fail "GTK reported misuse"; fi
# Presents are shown without asking the window to paint: paints stay a few,
# from the desktop's own redraws, however many frames were presented. Presents
# are paced by the display (one per frame-clock tick, a few a second while the
# window is covered), so their count follows the run's length and the machine's
# load; a window that painted for its presents would paint at least 100 times.
read -r paints presents < <(sed -n 's/^paints \([0-9]*\) presents \([0-9]*\)$/\1 \2/p' "$log")
[ "${presents:-0}" -ge 100 ] || fail "too few presents: ${presents:-none}"
[ "$paints" -lt 50 ] || fail "presenting made the window paint ($paints paints, $presents presents)"
echo "gui smoke: passed; screenshots in $out"
