#pragma once

// Embeds the Outfit Regular font into a finished DOCX package, obfuscated as
// Office Open XML font embedding prescribes, so the document shows its font
// on machines where Outfit is not installed. Works on the package in memory.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "exporter/memory_zip.h"
#include "util/result.h"

namespace tesmora::exporter {

// The font file as the program carries it.
std::string_view outfit_regular_ttf();

// The package with the font part, its relationship, its content type, its
// font-table entry and the embedTrueTypeFonts setting. A new random font key
// for every call. Errors are short context texts ("read docx zip", ...).
Result<std::string> embed_outfit_font(std::string package);
// The same on the parts of a package by name (the XML parts as text): the
// three parts rewritten, the font part and its relationships added.
void embed_outfit_font_parts(ZipEntries& parts);
// Pictures go into a package stored, every other part deflated.
bool is_stored_picture(std::string_view part_name);

// The ASCII hex digits of `text`, in order.
std::string keep_hex_digits(std::string_view text);

// A new font key: a version-4 GUID in braces with upper-case hex digits
// (readers compare the digits case-blind, some only in upper case).
std::string new_font_key();

// The 16 obfuscation key bytes of a font key: its hex pairs in reverse order.
std::array<uint8_t, 16> font_key_bytes(std::string_view font_key);

// XORs the first 32 bytes with the key bytes; applying it twice gives the
// font back.
std::string obfuscate_font(std::string_view font, const std::array<uint8_t, 16>& key);

}  // namespace tesmora::exporter
