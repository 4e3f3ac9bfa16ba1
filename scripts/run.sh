#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds the program and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh
bash scripts/setup-ui.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESMORA_BUILD_TESTS=OFF -DTESMORA_BUILD_BENCH=OFF
cmake --build "$build" --target tesmora
exec "$build/tesmora" "$@"
