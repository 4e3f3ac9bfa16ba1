/*
 * Picks the content type for bytes about to be served, by two routes that share their helpers.
 * Both public rules take the path's extension first, then look at the leading bytes unless the
 * extension is "svg", and only then consult an extension table. They differ in the table and in
 * the final fallback. Nothing is kept between calls, and extension names match only because they
 * are lower-cased beforehand.
 */
#include "platform/content_type.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace tesmora::platform {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which
  // bytes above 0x7F would be where char is signed.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool starts_with_html(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  while (!bytes.empty() && std::isspace(static_cast<unsigned char>(bytes.front()))) bytes.remove_prefix(1);
  // 14 is the length of "<!doctype html", the longer of the two prefixes, so only that much is
  // copied and lower-cased. A longer prefix added below needs a larger number.
  std::string head = lower(bytes.substr(0, 14));
  return head.starts_with("<!doctype html") || head.starts_with("<html");
}

// Everything after the last "." of the path, lower-cased; nullopt without one.
std::optional<std::string> extension_of(std::string_view path) {
  // "a/PHOTO.JPG" gives "jpg" and "x.tar.gz" gives "gz". A path ending in "." gives an empty
  // string, not nullopt, so it counts as an unknown extension.
  auto dot = path.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  return lower(path.substr(dot + 1));
}

std::optional<std::string> type_of_page_extension(std::string_view ext) {
  // The size must equal the number of rows: spare rows would hold empty names, which an empty
  // extension would match.
  static const std::array<std::pair<std::string_view, std::string_view>, 16> kTypes{{
      {"html", "text/html"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"svg", "image/svg+xml"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"ico", "image/vnd.microsoft.icon"},
      {"csv", "text/csv"},
      {"txt", "text/plain"},
      {"rtf", "application/rtf"},
      {"mp4", "video/mp4"},
      {"bin", "application/octet-stream"},
  }};
  for (const auto& [name, type] : kTypes) {
    if (name == ext) return std::string(type);
  }
  return std::nullopt;
}

std::optional<std::string> type_of_asset_extension(std::string_view ext) {
  static const std::array<std::pair<std::string_view, std::string_view>, 9> kTypes{{
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"bmp", "image/bmp"},
      {"pdf", "application/pdf"},
      {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},
  }};
  for (const auto& [name, type] : kTypes) {
    if (name == ext) return std::string(type);
  }
  // The page table serves as the second stage, so "mp4" is found here too.
  return type_of_page_extension(ext);
}

}  // namespace

std::optional<std::string> sniff_content_type(std::string_view b) {
  if (b.starts_with("\x89PNG\r\n\x1A\n")) return "image/png";
  if (b.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
  if (b.starts_with("GIF87a") || b.starts_with("GIF89a")) return "image/gif";
  // Bytes 4 to 7 hold the RIFF chunk size, which varies, so they are skipped.
  if (b.size() >= 12 && b.starts_with("RIFF") && b.substr(8, 4) == "WEBP") return "image/webp";
  // The explicit length is needed: read as a C string, the literal would end at its first zero
  // byte and the empty prefix would match everything.
  if (b.starts_with(std::string_view("\x00\x00\x01\x00", 4))) return "image/vnd.microsoft.icon";
  if (b.starts_with("wOFF")) return "font/woff";
  if (b.starts_with("wOF2")) return "font/woff2";
  if (b.starts_with("%PDF-")) return "application/pdf";
  // The literal is split because "\x00a" would be read as one hex escape, swallowing the "a".
  if (b.starts_with(std::string_view("\x00"
                                     "asm",
                                     4)))
    return "application/wasm";
  if (starts_with_html(b)) return "text/html";
  return std::nullopt;
}

std::string page_content_type(std::string_view path, std::string_view bytes) {
  auto ext = extension_of(path);
  // A missing extension also differs from "svg", so such a path is still sniffed.
  if (ext != "svg") {
    if (auto sniffed = sniff_content_type(bytes)) return *sniffed;
  }
  if (!ext) return "application/octet-stream";
  // A ".png" path whose bytes are not recognised ends as "text/html", since png is only in the
  // asset table.
  return type_of_page_extension(*ext).value_or("text/html");
}

std::string asset_content_type(std::string_view path, std::string_view first_bytes) {
  auto ext = extension_of(path);
  if (ext != "svg") {
    if (auto sniffed = sniff_content_type(first_bytes)) return *sniffed;
  }
  if (!ext) return "application/octet-stream";
  return type_of_asset_extension(*ext).value_or("application/octet-stream");
}

}  // namespace tesmora::platform
