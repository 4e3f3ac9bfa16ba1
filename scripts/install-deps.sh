#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Does nothing when all of them are present already.
set -euo pipefail

packages=(
  # toolchain (lld links the test programs faster than the default linker)
  build-essential cmake ninja-build pkg-config git ca-certificates lld
  # the C++ style check (.clang-format)
  clang-format
  # core libraries
  libsqlite3-dev nlohmann-json3-dev libfmt-dev libssl-dev libcurl4-openssl-dev
  libsodium-dev libtbb-dev libzip-dev libspng-dev libdeflate-dev libturbojpeg0-dev
  libstb-dev libpugixml-dev libbrotli-dev zlib1g-dev libarchive-dev
  # desktop shell and X11 backends
  libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev libxext-dev libxrandr-dev libxtst-dev
  libxkbcommon-dev libxkbcommon-x11-dev libx11-xcb-dev libatspi2.0-dev libxcomposite-dev
  libxres-dev libxdamage-dev
  # opening folders where no file manager answers on D-Bus
  xdg-utils
  # the desktop entry and metadata validators of the installation test
  desktop-file-utils appstream
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth dbus dbus-x11 at-spi2-core webkit2gtk-driver chromium
  python3 xdotool imagemagick poppler-utils file
  # the reference signer of update packages in the updater tests
  minisign
  # zip listings in the backup tests; zip and unzip are the backup benchmarks' references
  zip unzip
  # programs we did not write, recorded over in the backend tests (and, with
  # the GTK widget factory, in the export benchmarks' recordings)
  zenity mousepad x11-utils x11-xkb-utils xterm gtk-3-examples
  # a GTK 4 program (gtk4-demo) and a Qt program (featherpad)
  gtk-4-examples featherpad
  # the window manager of the desktop the recording tests run on
  openbox
  # export checks: LibreOffice reads back DOCX files, python-docx opens them,
  # pandoc is the benchmarks' DOCX reference; LibreOffice with its GTK plugin
  # is also an office program the recording tests click through
  libreoffice-writer libreoffice-gtk3 python3-docx pandoc
  # the page's build (scripts/setup-ui.sh adds a newer Node where this one is too old)
  nodejs
)
# Debian's nodejs comes without npm; a Node from elsewhere may bring its own.
if ! command -v npm >/dev/null 2>&1; then packages+=(npm); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing Debian packages: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
