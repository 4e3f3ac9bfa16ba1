#pragma once

// The XML of the document, header and footer parts: paragraphs, runs,
// hyperlinks, pictures and tables as WordprocessingML elements. Pictures and
// links of a part become relationships of that part.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "exporter/docx/document.h"

namespace tesmora::exporter::docx {

struct Relationship {
  std::string id;
  std::string type;
  std::string target;
  bool external = false;
};

struct MediaFile {
  std::string part_name;  // "word/media/image1.png"
  // The picture's own bytes, valid while the document is, or their place
  // in the document's picture file.
  std::string_view bytes;
  std::optional<FilePiece> kept;
};

// What writing the parts collects across the package: the media files and
// the drawing ids, which must be unique in the whole package.
class PackageContext {
 public:
  // Adds the picture's file as a media part; its target relative to word/.
  std::string add_media(const Picture& picture);
  uint32_t next_drawing_id() { return ++drawing_id_; }
  const std::vector<MediaFile>& media() const { return media_; }
  std::vector<MediaFile>& media() { return media_; }

 private:
  std::vector<MediaFile> media_;
  uint32_t drawing_id_ = 0;
};

// Writes the content of one part; its pictures and links become the part's
// relationships, numbered from "rId<next_rel>".
class PartWriter {
 public:
  PartWriter(PackageContext& package, uint32_t first_rel) : package_(package), next_rel_(first_rel) {}

  void paragraph(pugi::xml_node parent, const Paragraph& p);
  void table(pugi::xml_node parent, const Table& t);
  void block(pugi::xml_node parent, const Block& b);
  // Adds a relationship of this part and returns its id.
  std::string relate(std::string type, std::string target, bool external);
  const std::vector<Relationship>& relationships() const { return rels_; }

 private:
  void run(pugi::xml_node parent, const Run& r);
  void picture(pugi::xml_node run, const Picture& pic);
  void cell(pugi::xml_node row, const TableCell& c);

  PackageContext& package_;
  std::vector<Relationship> rels_;
  uint32_t next_rel_;
};

// The text with what XML cannot carry removed: invalid UTF-8 becomes U+FFFD,
// control characters other than tab, line feed and carriage return are
// dropped (a control character from a captured window title would make the
// whole document unreadable).
std::string xml_safe_text(std::string_view text);

// The declaration every part begins with.
inline constexpr const char* kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// The namespaces every part declares on its root element.
void declare_namespaces(pugi::xml_node root);
// The start tag of a part's root element `name` with those namespaces, as
// xml_text writes it.
std::string root_opening(std::string_view name);

// The XML text of a document with its declaration, without indentation.
std::string xml_text(const pugi::xml_document& doc);
// The XML text of one element and what it holds, the same way, appended.
void append_xml_text(std::string& out, pugi::xml_node node);

}  // namespace tesmora::exporter::docx
