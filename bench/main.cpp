// The one entry of tesmora_bench: every other file in bench/ only registers
// its benchmarks.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
