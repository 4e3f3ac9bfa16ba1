#!/usr/bin/env bash
# `cmake --install` into a temporary prefix with a blank in its name: the
# program, its marker, and its registration with the desktop, which the
# desktop's own validators accept; the entry starts the installed program
# under the window class the program's windows carry, and agrees with the
# autostart entry the program writes.
set -euo pipefail
build=$1
prefix_root=$(mktemp -d)
trap 'rm -rf "$prefix_root"' EXIT
prefix="$prefix_root/my apps"
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "install_layout: $*" >&2; exit 1; }
for file in bin/tesmora bin/tesmora-atspi-helper share/tesmora/installation \
  share/applications/com.tesmora.desktop.desktop share/metainfo/com.tesmora.desktop.metainfo.xml \
  share/icons/hicolor/scalable/apps/com.tesmora.desktop.svg; do
  [ -f "$prefix/$file" ] || fail "missing $file"
done
for size in 16 24 32 48 64 128 256 512; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/com.tesmora.desktop.png"
  [ -f "$icon" ] || fail "missing the ${size}x${size} icon"
  file "$icon" | grep -q "PNG image data, $size x $size" || fail "the ${size}x${size} icon is $(file -b "$icon")"
done

entry="$prefix/share/applications/com.tesmora.desktop.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate refuses the entry"
appstreamcli validate --no-net "$prefix/share/metainfo/com.tesmora.desktop.metainfo.xml" >/dev/null ||
  fail "appstreamcli refuses the metadata: $(appstreamcli validate --no-net "$prefix/share/metainfo/com.tesmora.desktop.metainfo.xml" 2>&1)"
grep -qx "Exec=\"$prefix/bin/tesmora\"" "$entry" || fail "Exec does not name the installed program: $(grep Exec= "$entry")"
grep -qx "Icon=com.tesmora.desktop" "$entry" || fail "no icon of the theme"
grep -qx "StartupWMClass=Tesmora" "$entry" || fail "the window class does not match"
grep -qx "Name=Tesmora" "$entry" || fail "another name than the autostart entry's"
echo "install_layout: 1 passed, 0 failed"
