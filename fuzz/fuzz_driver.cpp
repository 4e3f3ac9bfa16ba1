// Runs a fuzz target without libFuzzer: its seeds, then random mutations of
// them (byte flips, inserted tokens, cuts, splices), from a fixed random seed
// so a failure repeats. Files named on the command line are run as inputs.
//   <target> [--runs N] [--seed S] [file...]

#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "fuzz_target.h"

namespace {

// Pieces that random bytes would rarely form: brackets and quotes for nesting, link starts,
// control characters, the leading bytes of zip, PNG and JPEG files, and a number too large for a
// double.
const std::vector<std::string> kTokens = {"[",
                                          "]",
                                          "{",
                                          "}",
                                          "(",
                                          ")",
                                          "\"",
                                          "\\",
                                          ":",
                                          "//",
                                          ".",
                                          "@",
                                          "\x01",
                                          "\t",
                                          "\n",
                                          " ",
                                          "javascript:",
                                          "https://",
                                          "www.",
                                          "\xC3\xA9",
                                          "PK\x03\x04",
                                          "\x89PNG\r\n\x1a\n",
                                          "\xFF\xD8\xFF",
                                          "0",
                                          "-1",
                                          "1e999",
                                          "null"};

// Takes its own copy of the seed and applies 1 to 8 edits in a row, each working on the result of
// the last. The list of seeds must not be empty, because a splice indexes into it.
std::string mutate(std::string s, const std::vector<std::string>& seeds, std::mt19937_64& rng) {
  // Gives an index from 0 to n - 1, and 0 for n == 0, where the modulo would be undefined.
  auto pick = [&](size_t n) { return n == 0 ? 0 : static_cast<size_t>(rng() % n); };
  const int edits = 1 + static_cast<int>(rng() % 8);
  for (int e = 0; e < edits; ++e) {
    switch (rng() % 5) {
      case 0:
        if (!s.empty()) s[pick(s.size())] = static_cast<char>(rng());
        break;
      // The + 1 lets the token also land after the last character, and makes this work on an empty
      // string.
      case 1: s.insert(pick(s.size() + 1), kTokens[pick(kTokens.size())]); break;
      case 2:
        // Asks for 1 to 16 characters; erase stops at the end of the string if fewer are left.
        if (!s.empty()) s.erase(pick(s.size()), 1 + pick(16));
        break;
      case 3: {
        const std::string& other = seeds[pick(seeds.size())];
        if (!other.empty()) s.insert(pick(s.size() + 1), other.substr(pick(other.size())));
        break;
      }
      default: {
        // Repeat a slice: deep nesting, long runs.
        if (s.empty()) break;
        // With 10 characters and at = 7, three remain, so len is 1 to 3. A slice never exceeds 8
        // characters.
        const size_t at = pick(s.size()), len = 1 + pick(std::min<size_t>(8, s.size() - at));
        const std::string slice = s.substr(at, len);
        const size_t times = 1 + pick(200);
        std::string run;
        for (size_t i = 0; i < times; ++i) run += slice;
        // The copies go in before the original slice, so "[" with times = 120 ends as 121 brackets
        // in a row. One such edit adds at most 8 * 200 = 1600 bytes.
        s.insert(at, run);
      }
    }
  }
  return s;
}

// The result is ignored: a broken invariant ends the process through FUZZ_CHECK, so returning from
// here means the input passed.
void run_one(const std::string& input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

}  // namespace

int main(int argc, char** argv) {
  long runs = 10000;
  unsigned long long seed = 1;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::atol(argv[++i]);
    } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else {
      files.emplace_back(argv[i]);
    }
  }
  for (const std::string& file : files) {
    std::ifstream in(file, std::ios::binary);
    run_one(std::string(std::istreambuf_iterator<char>(in), {}));
  }
  // Named files are a replay, so the seeds and mutations are left out.
  if (!files.empty()) return 0;

  std::vector<std::string> seeds = fuzz_seeds();
  // One empty input stands in for missing seeds; the modulo below and the splice in mutate() need
  // at least one.
  if (seeds.empty()) seeds.emplace_back();
  for (const std::string& s : seeds) run_one(s);
  // One generator serves the whole run, so an input depends on all draws before it. Repeating a
  // failure takes the same seed and enough runs to reach it.
  std::mt19937_64 rng(seed);
  for (long i = 0; i < runs; ++i) {
    run_one(mutate(seeds[static_cast<size_t>(rng() % seeds.size())], seeds, rng));
  }
  // Reached when no check aborted. Six seeds and the default runs print 10006 inputs.
  std::cout << runs + static_cast<long>(seeds.size()) << " inputs, seed " << seed << "\n";
  return 0;
}
