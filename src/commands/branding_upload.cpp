#include "commands/branding_upload.h"

#include <locale.h>
#include <wctype.h>

#include <filesystem>
#include <system_error>

#include "util/text.h"

namespace tesmora::commands {

namespace fs = std::filesystem;

Status check_upload_source(std::string_view source_path) {
  if (trim_unicode_whitespace(source_path).empty()) return err("Path cannot be empty.");
  // Whatever has a file-system entry passes, a folder too; a link counts by
  // what it leads to, so a dangling one does not exist.
  std::error_code ec;
  auto entry = fs::status(fs::path(std::string(source_path)), ec);
  if (ec || entry.type() == fs::file_type::not_found) return err("Source file does not exist");
  return {};
}

std::optional<std::string> source_extension(std::string_view source_path) {
  std::string name = fs::path(std::string(source_path)).filename().string();
  auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  std::string ext = name.substr(dot + 1);
  if (ext.empty() || !is_valid_utf8(ext)) return std::nullopt;
  return ext;
}

std::string lower_case(std::string_view text) {
  // glibc's C.UTF-8 carries the full Unicode case mappings; a locale object
  // of our own keeps the process locale untouched.
  static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  std::u32string chars = to_u32(text);
  for (char32_t& c : chars) {
    if (c < 0x80) {
      if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
    } else if (utf8) {
      c = static_cast<char32_t>(::towlower_l(static_cast<wint_t>(c), utf8));
    }
  }
  return to_utf8(chars);
}

}  // namespace tesmora::commands
