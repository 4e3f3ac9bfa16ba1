#!/usr/bin/env bash
# Runs a command inside its own X server (Xvfb) and D-Bus session, so the
# Linux backends (X11 input and capture, AT-SPI, GTK, single instance) are
# tested for real on a machine without a display.
set -euo pipefail

display_num=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display_num=$n; break; fi
done
if [ -z "$display_num" ]; then echo "with-session: no free X display" >&2; exit 1; fi

Xvfb ":$display_num" -screen 0 "${TESMORA_XVFB_SCREEN:-1920x1080x24}" -nolisten tcp -noreset +extension RANDR >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  [ -e "/tmp/.X11-unix/X$display_num" ] && break
  sleep 0.05
done
if [ ! -e "/tmp/.X11-unix/X$display_num" ]; then echo "with-session: Xvfb did not start" >&2; exit 1; fi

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
