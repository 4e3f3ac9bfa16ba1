#pragma once

// UTF-8 helpers shared by every subsystem.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora {

// Unicode White_Space property.
bool is_unicode_whitespace(char32_t c);

// Decodes one scalar value at `pos`; advances `pos`. nullopt on invalid UTF-8
// (then `pos` moves past one byte).
std::optional<char32_t> decode_utf8(std::string_view s, std::size_t& pos);
void append_utf8(std::string& out, char32_t c);
bool is_valid_utf8(std::string_view s);
// Decodes, replacing invalid sequences by U+FFFD.
std::u32string to_u32(std::string_view s);
std::string to_utf8(std::u32string_view s);

// Counts and cuts by Unicode scalar values, not bytes.
std::size_t utf8_length(std::string_view s);
std::string utf8_prefix(std::string_view s, std::size_t scalars);

// Removes White_Space characters from both ends.
std::string_view trim_unicode_whitespace(std::string_view s);
// Splits at every White_Space character, dropping empty pieces.
std::vector<std::string> split_unicode_whitespace(std::string_view s);

std::string to_lower_ascii(std::string_view s);

// 12345 as "12,345", as the program's texts write counts.
std::string with_thousands_separators(uint64_t n);

}  // namespace tesmora
