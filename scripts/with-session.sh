#!/usr/bin/env bash
# Runs a command inside its own X server (Xvfb) and D-Bus session, so the
# Linux backends (X11 input and capture, AT-SPI, GTK, single instance) are
# tested for real on a machine without a display.
set -euo pipefail

# The server picks a free display itself and writes its number once it
# accepts connections: two sessions started at once never share one.
fifo_dir=$(mktemp -d)
mkfifo "$fifo_dir/display"
Xvfb -displayfd 3 -screen 0 "${TESMORA_XVFB_SCREEN:-1920x1080x24}" -nolisten tcp -noreset +extension RANDR \
  3>"$fifo_dir/display" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$fifo_dir"' EXIT
display_num=""
read -r display_num < "$fifo_dir/display" || true
rm -rf "$fifo_dir"
if [ -z "$display_num" ]; then echo "with-session: Xvfb did not start" >&2; exit 1; fi

export DISPLAY=":$display_num"
export GDK_BACKEND=x11
export NO_AT_BRIDGE=0
unset WAYLAND_DISPLAY
# The services the session bus starts (the accessibility bus launcher, the
# settings daemon it writes the desktop's accessibility switch through) keep
# what they write in a folder of this session's own, not in the user's.
bus_home=$(mktemp -d)
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$bus_home"' EXIT
mkdir -p "$bus_home/config" "$bus_home/cache" "$bus_home/runtime"
chmod 700 "$bus_home/runtime"
keep=(XDG_CONFIG_HOME="${XDG_CONFIG_HOME-}" XDG_CACHE_HOME="${XDG_CACHE_HOME-}" XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR-}")
XDG_CONFIG_HOME="$bus_home/config" XDG_CACHE_HOME="$bus_home/cache" XDG_RUNTIME_DIR="$bus_home/runtime" \
  dbus-run-session -- env "${keep[@]}" bash -c '
    # What was unset before stays unset for the command.
    for v in XDG_CONFIG_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR; do [ -n "${!v}" ] || unset "$v"; done
    exec "$@"' with-session "$@"
