#include "util/file_stem.h"

#include "util/text.h"

namespace tesmora {
namespace {

bool refused_in_file_names(char32_t c) {
  switch (c) {
    case U'"':
    case U'*':
    case U'/':
    case U':':
    case U'<':
    case U'>':
    case U'?':
    case U'\\':
    case U'|': return true;
    default: return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
  }
}

}  // namespace

std::string sanitize_file_name_prefix(std::string_view text, std::size_t limit) {
  std::string out;
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size() && count < limit; ++count) {
    auto c = decode_utf8(text, pos);
    char32_t ch = c ? *c : U'\uFFFD';
    if (refused_in_file_names(ch)) ch = U'_';
    append_utf8(out, ch);
  }
  return out;
}

std::string export_file_stem(std::string_view title) {
  std::string stem = sanitize_file_name_prefix(trim_unicode_whitespace(title), 120);
  // 120 characters of a script of three or four bytes each pass the 255
  // bytes a file name may have: cut before the character that would.
  if (stem.size() > kMaxStemBytes) {
    std::size_t end = 0;
    for (std::size_t pos = 0; pos < stem.size();) {
      (void)decode_utf8(stem, pos);
      if (pos > kMaxStemBytes) break;
      end = pos;
    }
    stem.resize(end);
  }
  // A cut inside a title can end the name in a blank ("Amsterdam & .html").
  stem = std::string(trim_unicode_whitespace(stem));
  return stem.empty() ? "guide" : stem;
}

std::string UniqueStems::claim(const std::string& stem) {
  std::string candidate = stem;
  for (int n = 2; used_.contains(candidate); ++n) candidate = stem + " (" + std::to_string(n) + ")";
  used_.insert(candidate);
  return candidate;
}

}  // namespace tesmora
