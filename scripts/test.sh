#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds everything with the sanitizers on and
# runs every tier of tests: core, Linux backends under Xvfb, and the page.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# Each phase says how long it took, so slow ones show up in CI's output.
phase_start=$SECONDS
phase_done() { echo "test.sh: $1 took $((SECONDS - phase_start)) s"; phase_start=$SECONDS; }

bash scripts/install-deps.sh
bash scripts/setup-ui.sh
# The Node the set-up chose (the system's, or the project's own).
export PATH="$root/build/node/bin:$PATH"
phase_done "set-up"

build=build/test
# -g1 keeps the line tables that sanitizer reports and backtraces need, and
# builds markedly faster than full debug information on a small machine.
cmake -S . -B "$build" -G Ninja -DTESMORA_NPM="$root/build/node/bin/npm" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 -DTESMORA_SANITIZE=ON
cmake --build "$build"
phase_done "build"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
bash scripts/with-session.sh ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
phase_done "core, backend and real-window tests"

if [ -f ui/package.json ]; then
  (cd ui && npm test --silent)
  phase_done "page tests"
fi
