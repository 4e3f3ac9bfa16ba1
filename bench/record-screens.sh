#!/usr/bin/env bash
# Records full-screen 1920 x 1080 screenshots of real program windows for the
# export benchmarks, once: mousepad showing a long text, xterm running top, a
# file listing paged in xterm and the GTK widget factory, each under openbox
# on a private Xvfb. Between two captures a window comes to the front, scrolls
# or moves, so every screenshot differs from the others.
#
#   bash bench/record-screens.sh FOLDER [COUNT]
#
# FOLDER receives shot-0000.png ... (ImageMagick's PNGs; the benchmarks read
# them once into the recorder's own PNG form). Needs xvfb, openbox,
# mousepad, xterm, gtk-3-examples, xdotool and imagemagick.
set -euo pipefail
out=${1:?folder}
count=${2:-1000}
mkdir -p "$out"
work=$(mktemp -d "${TMPDIR:-/tmp}/tesmora-record.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" NO_AT_BRIDGE=1
mkdir -p "$HOME"
dbus-run-session -- true 2> /dev/null || true

openbox > "$work/openbox.log" 2>&1 &
pids+=($!)
until xdotool getactivewindow > /dev/null 2>&1 || xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q window; do
  sleep 0.1
done

# A long text: the program's own sources.
root=$(cd "$(dirname "$0")/.." && pwd)
find "$root/src" -name '*.cpp' | sort | head -150 | xargs cat > "$work/notes.txt"

# Waits until a window whose name matches appears; prints its id.
window_of() {
  local id=""
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name "$1" 2> /dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.1
  done
  echo "no window named $1" >&2
  exit 1
}

mousepad "$work/notes.txt" > /dev/null 2>&1 &
pids+=($!)
editor=$(window_of 'notes.txt')
xterm -title top-view -fa Monospace -fs 11 -geometry 150x50 -e top -d 0.3 &
pids+=($!)
topw=$(window_of 'top-view')
xterm -title listing-view -fa Monospace -fs 10 -geometry 170x60 \
  -e sh -c 'ls -la --color=always /usr/lib/x86_64-linux-gnu /usr/share/doc /usr/bin | less -R' &
pids+=($!)
listing=$(window_of 'listing-view')
gtk3-widget-factory > /dev/null 2>&1 &
pids+=($!)
factory=$(window_of 'widget-factory|Widget Factory')

windows=("$editor" "$topw" "$listing" "$factory")
xdotool windowsize "$editor" 1500 950
xdotool windowsize "$factory" 1300 900

for i in $(seq 0 $((count - 1))); do
  w=${windows[$((i % 4))]}
  # Each window wanders over the screen as the rounds go by.
  x=$(((i * 37) % 420)) y=$(((i * 23) % 160))
  xdotool windowmove "$w" "$x" "$y" windowactivate --sync "$w" 2> /dev/null || true
  case $((i % 4)) in
    0) xdotool key --window "$w" --delay 5 Page_Down ;;
    1) sleep 0.35 ;;  # top redraws
    2) xdotool key --window "$w" space ;;
    3) xdotool mousemove $((x + 100 + (i * 53) % 900)) $((y + 120 + (i * 31) % 600)) click 1 ;;
  esac
  sleep 0.15
  import -window root "$out/shot-$(printf %04d "$i").png"
  # A dialog the click opened goes again before the next round.
  [ $((i % 4)) -eq 3 ] && xdotool key Escape
done
echo "recorded $count screenshots into $out"
