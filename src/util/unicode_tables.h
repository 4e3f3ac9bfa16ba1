#pragma once

// Unicode data tables (generated, see tools/unicode/gen_unicode_tables.py).

#include <cstddef>
#include <cstdint>

namespace tesmora::unicode_tables {

struct CodeRange {
  char32_t first;
  char32_t last;
};
struct CaseMapping {
  char32_t from;
  char32_t to;
};
struct SpecialLower {
  char32_t from;
  const char32_t* to;
};

// Sorted by code point.
extern const CodeRange kNumberRanges[];
extern const std::size_t kNumberRangeCount;
extern const CaseMapping kLowerSimple[];
extern const std::size_t kLowerSimpleCount;
extern const SpecialLower kLowerSpecial[];
extern const std::size_t kLowerSpecialCount;

}  // namespace tesmora::unicode_tables
