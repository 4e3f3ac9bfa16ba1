#pragma once

// A fuzz target: LLVMFuzzerTestOneInput checks its invariants and aborts
// (FUZZ_CHECK) when one breaks; fuzz_seeds() gives the inputs that the
// driver without libFuzzer mutates (fuzz_driver.cpp).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

std::vector<std::string> fuzz_seeds();

#define FUZZ_CHECK(condition, what)                                                                           \
  do {                                                                                                        \
    if (!(condition)) {                                                                                       \
      std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", std::string(what).c_str(), __FILE__, __LINE__); \
      std::abort();                                                                                           \
    }                                                                                                         \
  } while (0)
