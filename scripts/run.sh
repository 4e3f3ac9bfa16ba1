#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds the program and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh
bash scripts/setup-ui.sh
# The Node the set-up chose (the system's, or the project's own).
export PATH="$root/build/node/bin:$PATH"

build=build/release
cmake -S . -B "$build" -G Ninja -DTESMORA_NPM="$root/build/node/bin/npm" -DCMAKE_BUILD_TYPE=Release -DTESMORA_BUILD_TESTS=OFF -DTESMORA_BUILD_BENCH=OFF
cmake --build "$build" --target tesmora
exec "$build/tesmora" "$@"
