#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds everything with the sanitizers on and
# runs every tier of tests: core, Linux backends under Xvfb, and the page.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh
bash scripts/setup-ui.sh

build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESMORA_SANITIZE=ON
cmake --build "$build"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
bash scripts/with-session.sh ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

if [ -f ui/package.json ]; then
  (cd ui && npm test --silent)
fi
