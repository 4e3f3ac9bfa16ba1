/*
 * Puts a font into a DOCX package by unpacking it into entries in memory, changing three XML parts
 * as text, adding the font and its relationships part, and packing everything again. One key is
 * drawn per call and used twice: its text goes into the font table and the bytes derived from it
 * mask the font, so both must come from the same key. An XML part the package lacks is passed
 * over, while the two added parts are written regardless.
 */
#include "exporter/docx_outfit_embed.h"

#include <span>

#include "exporter/memory_zip.h"
#include "util/embedded.h"
#include "util/id.h"
#include "util/text.h"

namespace tesmora::exporter::embedded {
std::span<const tesmora::EmbeddedFile> outfit_font_files();
}

namespace tesmora::exporter {
namespace {

// The same path stands in kOverride with a leading slash and in kFontRels relative to word/; all
// three must change together.
constexpr std::string_view kFontPart = "word/fonts/outfit.odttf";
constexpr std::string_view kFontRelsPart = "word/_rels/fontTable.xml.rels";
constexpr std::string_view kOverride =
    "<Override PartName=\"/word/fonts/outfit.odttf\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.obfuscatedFont\"/>";
constexpr std::string_view kFontMarker = "w:name=\"Outfit\"";
// The r:id has to match the Relationship Id in kFontRels, which is how the font table finds the
// font part. The text of the font key goes between head and tail.
constexpr std::string_view kFontEntryHead =
    "<w:font w:name=\"Outfit\"><w:charset w:val=\"00\" /><w:family w:val=\"swiss\" /><w:pitch w:val=\"variable\" "
    "/><w:embedRegular r:id=\"rId1\" w:fontKey=\"";
constexpr std::string_view kFontEntryTail = "\" /></w:font>";
// Matched character for character, including the space before the slash.
constexpr std::string_view kZoom = "<w:zoom w:percent=\"100\" />";
constexpr std::string_view kZoomWithEmbedding = "<w:zoom w:percent=\"100\" /><w:embedTrueTypeFonts />";
constexpr std::string_view kFontRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
    "  <Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/font\" "
    "Target=\"fonts/outfit.odttf\"/>\n"
    "</Relationships>\n";

// The search resumes behind each hit in the source and does not look at inserted text, which
// matters because kZoomWithEmbedding itself contains kZoom. `from` must not be empty, as it would
// match at the same place forever.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t pos = 0;
  for (std::size_t hit = text.find(from); hit != std::string_view::npos; hit = text.find(from, pos)) {
    out.append(text.substr(pos, hit - pos));
    out.append(to);
    pos = hit + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

// Rewrites one XML part as text when the map has it: `edit` sees the part
// decoded as UTF-8 (invalid sequences replaced) and returns the new text.
template <typename Edit>
void rewrite_part(ZipEntries& entries, std::string_view name, Edit edit) {
  auto it = entries.find(std::string(name));
  if (it == entries.end()) return;
  const std::string text = to_utf8(to_u32(it->second));
  it->second = edit(text);
}

// Expects a hex digit: whatever is neither 0-9 nor a-f is reckoned as upper case. font_key_bytes
// filters its input through keep_hex_digits first.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

}  // namespace

std::string_view outfit_regular_ttf() {
  for (const auto& f : embedded::outfit_font_files())
    if (f.name == "Outfit-Regular.ttf") return f.bytes();
  return {};
}

std::string keep_hex_digits(std::string_view text) {
  std::string out;
  for (char c : text) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) out.push_back(c);
  }
  return out;
}

std::string new_font_key() {
  std::string guid = new_uuid_v4();
  for (char& c : guid) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return "{" + guid + "}";
}

std::array<uint8_t, 16> font_key_bytes(std::string_view font_key) {
  const std::string digits = keep_hex_digits(font_key);
  std::array<uint8_t, 16> key{};
  // Pair i lands in byte 15 - i: of a key that starts with {A1B2, A1 becomes key[15] and B2
  // key[14]. Fewer than 32 digits leave the lower-numbered bytes zero, and an odd last digit is
  // ignored.
  for (std::size_t i = 0; i < 16 && 2 * i + 1 < digits.size(); ++i) {
    const auto byte = static_cast<uint8_t>(hex_value(digits[2 * i]) << 4 | hex_value(digits[2 * i + 1]));
    key[15 - i] = byte;
  }
  return key;
}

std::string obfuscate_font(std::string_view font, const std::array<uint8_t, 16>& key) {
  std::string out(font);
  // i % 16 runs through the key twice; a font shorter than 32 bytes is masked to its end.
  for (std::size_t i = 0; i < 32 && i < out.size(); ++i) {
    out[i] = static_cast<char>(static_cast<uint8_t>(out[i]) ^ key[i % 16]);
  }
  return out;
}

void embed_outfit_font_parts(ZipEntries& parts) {
  const std::string font_key = new_font_key();
  rewrite_part(parts, "[Content_Types].xml", [](const std::string& text) {
    if (text.find("outfit.odttf") != std::string::npos) return text;
    return replace_all(text, "</Types>", "  " + std::string(kOverride) + "\n</Types>");
  });
  rewrite_part(parts, "word/fontTable.xml", [&](const std::string& text) {
    if (text.find(kFontMarker) != std::string::npos) return text;
    const std::string entry = std::string(kFontEntryHead) + font_key + std::string(kFontEntryTail);
    return replace_all(text, "</w:fonts>", entry + "</w:fonts>");
  });
  rewrite_part(parts, "word/settings.xml", [](const std::string& text) {
    if (text.find("embedTrueTypeFonts") != std::string::npos) return text;
    return replace_all(text, kZoom, kZoomWithEmbedding);
  });
  parts.insert_or_assign(std::string(kFontRelsPart), std::string(kFontRels));
  parts.insert_or_assign(std::string(kFontPart), obfuscate_font(outfit_regular_ttf(), font_key_bytes(font_key)));
}

bool is_stored_picture(std::string_view part_name) {
  // Deflate gains nothing on PNG and JPEG files and costs most of the time.
  return part_name.starts_with("word/media/") && (part_name.ends_with(".png") || part_name.ends_with(".jpeg"));
}

Result<std::string> embed_outfit_font(std::string package) {
  ZipEntries entries = TRY(read_memory_zip(package));
  // Swapping with an empty string releases the packed bytes before the parts are edited and packed
  // again, which lowers the memory peak. The entries must therefore not point into `package`.
  std::string().swap(package);
  embed_outfit_font_parts(entries);
  MemoryZipWriter writer;
  for (auto& [name, bytes] : entries) {
    // The bytes are moved out one entry at a time, so `entries` is spent after this loop. A failed
    // add ends the call with its error.
    TRY(writer.add_taking(name, std::move(bytes),
                          is_stored_picture(name) ? std::optional(MemoryZipWriter::Compression::Store) : std::nullopt));
  }
  return writer.finish();
}

}  // namespace tesmora::exporter
