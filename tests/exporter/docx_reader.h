#pragma once

// Reads a written DOCX package back: its entries and its XML parts, with
// small helpers for the WordprocessingML attributes the tests look at.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "exporter/memory_zip.h"
#include "image_fixtures.h"

namespace tesmora::exporter::test {

class DocxFile {
 public:
  static DocxFile open(const std::filesystem::path& file) {
    DocxFile f;
    auto bytes = read_bytes(file);
    EXPECT_TRUE(bytes) << file;
    if (!bytes) return f;
    auto entries = read_memory_zip(*bytes);
    EXPECT_TRUE(entries) << file;
    if (entries) f.entries = std::move(*entries);
    return f;
  }

  bool has(const std::string& name) const { return entries.contains(name); }
  // The part parsed; an empty document when it is missing or not XML.
  std::shared_ptr<pugi::xml_document> xml(const std::string& name) const {
    auto doc = std::make_shared<pugi::xml_document>();
    auto it = entries.find(name);
    EXPECT_NE(it, entries.end()) << name;
    if (it != entries.end()) {
      EXPECT_TRUE(doc->load_buffer(it->second.data(), it->second.size())) << name;
    }
    return doc;
  }

  ZipEntries entries;
};

inline std::string val(pugi::xml_node n, const char* attr = "w:val") { return n.attribute(attr).value(); }

// The concatenated w:t texts under `n`, a line break as "\n".
inline std::string text_of(pugi::xml_node n) {
  std::string out;
  for (pugi::xml_node c : n.children()) {
    const std::string name = c.name();
    if (name == "w:t") {
      out += c.text().get();
    } else if (name == "w:br") {
      out += "\n";
    } else {
      out += text_of(c);
    }
  }
  return out;
}

}  // namespace tesmora::exporter::test
