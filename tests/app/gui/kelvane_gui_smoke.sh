#!/usr/bin/env bash
# Runs Kelvane on a virtual X display and drives it with xdotool: the launch
# dialog from F2 and a launch that ends in the collision box, the frame-time
# dialog from F5, the About box from the menu, the help window from F1 and from
# the menu by keyboard (closed with Escape), and the close command by keyboard. Fails when a window does not appear or the program does not
# end cleanly.
# Usage: kelvane_gui_smoke.sh PROGRAM OUTPUT_DIR
set -euo pipefail
program=$1
out=$2

if [ "${3:-}" != "--inner" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$program" "$out" --inner
fi

log=$out/kelvane_gui_smoke.log
rm -f "$log" "$out"/kelvane_*.png
"$program" >"$log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

fail() {
  echo "kelvane gui smoke: $1"
  echo "---- program log"
  cat "$log"
  exit 1
}
shot() { import -window root "$out/kelvane_$1.png"; }
# The one visible window with exactly this title, waiting for it to appear.
window() {
  for _ in $(seq 1 200); do
    local id
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 $pid 2>/dev/null || fail "program ended while waiting for $1"
    sleep 0.1
  done
  fail "no window $1"
}
# Gives window $1 the focus and presses $2 until the window titled $3 has
# closed: on a loaded machine a dialog can be on screen before it takes keys.
# Only for keys that mean nothing to the main window should they reach it.
press_until_gone() {
  for _ in 1 2 3 4 5; do
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    xdotool key "$2"
    for _ in $(seq 1 40); do
      xdotool search --onlyvisible --name "^$3\$" >/dev/null 2>&1 || return 0
      sleep 0.1
    done
  done
  fail "window $3 stayed open"
}
gone() {
  for _ in $(seq 1 100); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "window $1 stayed open"
}

main=$(window Kelvane)
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool windowfocus --sync "$main"
sleep 0.5
shot main

# F2: the launch dialog. Latitude, longitude, speed and angle all 0 fall
# straight down and hit the Earth on the second frame.
xdotool key F2
launch=$(window 軌道のセット)
xdotool windowfocus --sync "$launch"
sleep 0.3
for value in 0 0 0 0; do xdotool type --delay 30 "$value"; xdotool key Tab; done
shot launch
xdotool key Return
box=$(window 衝突)
sleep 0.3
shot collision
press_until_gone "$box" Return 衝突

# A launch that stays in flight: speed 4 across the radius (angle 90) keeps
# the satellite circling. Pictures of it from the camera and from itself,
# then the fill modes and the grid hidden, each picked with its key.
xdotool windowfocus --sync "$main"
xdotool key F2
launch=$(window 軌道のセット)
xdotool windowfocus --sync "$launch"
sleep 0.3
for value in 0 0 4 90; do xdotool type --delay 30 "$value"; xdotool key Tab; done
xdotool key Return
gone 軌道のセット
xdotool windowfocus --sync "$main"
sleep 0.5
shot flight
xdotool key F4  # stop, so the next pictures show the satellite where it is
sleep 0.2
shot flight_stopped
xdotool key o
sleep 0.4
shot satellite_view
xdotool key c w
sleep 0.4
shot wireframe
xdotool key p
sleep 0.4
shot points
xdotool key s g
sleep 0.4
shot grid_hidden
xdotool key g F4
sleep 0.2
xdotool search --onlyvisible --name '^衝突$' >/dev/null 2>&1 && fail "the flight ended in a collision"

# F5: the frame-time dialog.
xdotool windowfocus --sync "$main"
xdotool key F5
frame=$(window 画面描画時間の変更)
xdotool windowfocus --sync "$frame"
sleep 0.3
xdotool type --delay 30 "40"
shot frame_time
press_until_gone "$frame" Return 画面描画時間の変更

# The About box from the menu: ヘルプ → Kelvane について.
xdotool mousemove $((X + 137)) $((Y + 12)) click 1
sleep 0.5
xdotool key Down Down Return
about=$(window Kelvaneのバージョン情報)
sleep 0.3
shot about
press_until_gone "$about" Return Kelvaneのバージョン情報

# F1: the help window, closed with Escape (which Kelvane itself never sees:
# it would end the program).
xdotool windowfocus --sync "$main"
xdotool key F1
help=$(window Kelvaneのヘルプ)
sleep 0.3
shot help
xdotool windowfocus --sync "$help"
xdotool key Escape
gone Kelvaneのヘルプ
kill -0 $pid 2>/dev/null || fail "Escape in the help window ended the program"

# The help window again, from the menu by keyboard: F10 opens ファイル, Left
# wraps round to ヘルプ, Return chooses its first item.
xdotool windowfocus --sync "$main"
sleep 0.3
xdotool key F10
sleep 0.5
xdotool key Left
sleep 0.5
shot menu_keyboard
xdotool key Return
help=$(window Kelvaneのヘルプ)
xdotool windowfocus --sync "$help"
xdotool key Escape
gone Kelvaneのヘルプ

# The close command from the menu by keyboard: Alt alone opens ファイル, and
# 閉じる(ESC) is its last item.
xdotool windowfocus --sync "$main"
sleep 0.3
xdotool key Alt_L
sleep 0.5
shot menu
xdotool key Up Return
for _ in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && fail "program still running after the close command"
wait $pid || fail "program failed"
trap - EXIT
if grep -E -q "CRITICAL|WARNING" "$log"; then fail "GTK reported misuse"; fi
echo "kelvane gui smoke: passed; screenshots in $out"
