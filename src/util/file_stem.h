#pragma once

// File names of bulk exports: one file per guide, named after its title.

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

namespace tesmora {

// The first `limit` characters of `text` with the characters file systems
// refuse (" * / : < > ? \ | and control characters) replaced by "_".
std::string sanitize_file_name_prefix(std::string_view text, std::size_t limit);

// The longest stem in bytes: a file name has at most 255, and a bulk export
// adds at most " (9999)" and "_images" (or an extension) to the stem.
inline constexpr std::size_t kMaxStemBytes = 240;

// The title trimmed, mapped and cut to 120 characters, and to kMaxStemBytes
// at a character boundary, then trimmed again; "guide" when nothing is left.
std::string export_file_stem(std::string_view title);

// Stems made unique within one bulk export: the second guide with the stem
// "Title" gets "Title (2)", the third "Title (3)", so no guide's file (or
// images folder) replaces another's.
class UniqueStems {
 public:
  std::string claim(const std::string& stem);

 private:
  std::set<std::string> used_;
};

}  // namespace tesmora
