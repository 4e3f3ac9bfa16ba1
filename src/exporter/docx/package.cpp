/*
 * Builds the parts of a DOCX package from a Document, the fixed ones as plain strings and the
 * others through PartWriter. `package_parts` sets the order: header and footer first, then the
 * body, then the list of the main part's relationships. The body's section refers to header and
 * footer by ids taken from the main writer, so those must exist before it is written. Links and
 * pictures add relationships while the body is written, so the list can be put together only
 * afterwards. One PackageContext serves all the writers, which keeps picture names and drawing ids
 * unique across the parts.
 */
#include "exporter/docx/package.h"

#include <pugixml.hpp>

#include "exporter/docx/part_xml.h"
#include "exporter/memory_zip.h"

namespace tesmora::exporter::docx {
namespace {

constexpr const char* kRelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr const char* kMainNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* kContentTypeBase = "application/vnd.openxmlformats-officedocument.wordprocessingml.";

// The fixed parts. The settings keep the zoom element in exactly this form:
// the font embedding adds its setting right after it.
std::string content_types(bool header, bool footer) {
  std::string t = kXmlDeclaration;
  t += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n";
  t += "  <Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n";
  t += "  <Default Extension=\"xml\" ContentType=\"application/xml\"/>\n";
  // Media parts get their content type from these two entries alone, so a Picture::extension of
  // "jpg" would leave its part without a type.
  t += "  <Default Extension=\"png\" ContentType=\"image/png\"/>\n";
  t += "  <Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>\n";
  // The "xml" default above is too general for Word's own parts, so each needs an entry by its
  // full name, starting with a slash.
  auto override_part = [&](const char* part, const char* type) {
    t += std::string("  <Override PartName=\"") + part + "\" ContentType=\"" + kContentTypeBase + type + "\"/>\n";
  };
  override_part("/word/document.xml", "document.main+xml");
  override_part("/word/styles.xml", "styles+xml");
  override_part("/word/settings.xml", "settings+xml");
  override_part("/word/fontTable.xml", "fontTable+xml");
  // Must follow the same condition as the header and footer entries added in `package_parts`, or
  // the list would name a part that does not exist.
  if (header) override_part("/word/header1.xml", "header+xml");
  if (footer) override_part("/word/footer1.xml", "footer+xml");
  t += "</Types>";
  return t;
}

// The entry point of the package: a reader finds the main document through this relationship. The
// target is relative to the package root.
std::string package_rels() {
  return std::string(kXmlDeclaration) +
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" +
         kRelBase +
         "officeDocument\" Target=\"word/document.xml\"/>"
         "</Relationships>";
}

// Font sizes are half-points, so 22 is 11 pt. PartWriter writes no table style or cell margins, so
// the default table style here applies to its tables: 108 twips (5.4 pt) at the left and right of
// a cell are lost to its content.
std::string styles() {
  return std::string(kXmlDeclaration) + "<w:styles xmlns:w=\"" + kMainNs + "\">" +
         "<w:docDefaults><w:rPrDefault><w:rPr>"
         "<w:rFonts w:ascii=\"Calibri\" w:eastAsia=\"Calibri\" w:hAnsi=\"Calibri\" w:cs=\"Calibri\" />"
         "<w:sz w:val=\"22\" /><w:szCs w:val=\"22\" /><w:lang w:val=\"en-US\" />"
         "</w:rPr></w:rPrDefault><w:pPrDefault><w:pPr /></w:pPrDefault></w:docDefaults>"
         "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\" /></w:style>"
         "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name w:val=\"Normal Table\" />"
         "<w:tblPr><w:tblInd w:w=\"0\" w:type=\"dxa\" /><w:tblCellMar><w:top w:w=\"0\" w:type=\"dxa\" />"
         "<w:left w:w=\"108\" w:type=\"dxa\" /><w:bottom w:w=\"0\" w:type=\"dxa\" />"
         "<w:right w:w=\"108\" w:type=\"dxa\" /></w:tblCellMar></w:tblPr></w:style>"
         "</w:styles>";
}

// Without the compatibilityMode setting Word would open the document in its compatibility mode for
// older files.
std::string settings() {
  return std::string(kXmlDeclaration) + "<w:settings xmlns:w=\"" + kMainNs + "\">" +
         "<w:zoom w:percent=\"100\" /><w:defaultTabStop w:val=\"709\" />"
         "<w:compat><w:compatSetting w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\" "
         "w:val=\"15\" /></w:compat></w:settings>";
}

// Declares the relationships prefix: embedded fonts refer to their parts by it.
std::string font_table() {
  return std::string(kXmlDeclaration) + "<w:fonts xmlns:w=\"" + kMainNs +
         "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<w:font w:name=\"Calibri\"><w:charset w:val=\"00\" /><w:family w:val=\"swiss\" />"
         "<w:pitch w:val=\"variable\" /></w:font></w:fonts>";
}

// pugixml escapes the attribute values, so a link target containing '&' is passed as it is. An
// empty list gives a root without children, which is still a valid part.
std::string relationships_xml(const std::vector<Relationship>& rels) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Relationships");
  root.append_attribute("xmlns") = "http://schemas.openxmlformats.org/package/2006/relationships";
  for (const Relationship& r : rels) {
    pugi::xml_node n = root.append_child("Relationship");
    n.append_attribute("Id") = r.id.c_str();
    n.append_attribute("Type") = r.type.c_str();
    n.append_attribute("Target") = r.target.c_str();
    // Without this mode a reader would look for the target as a part inside the package.
    if (r.external) n.append_attribute("TargetMode") = "External";
  }
  return xml_text(doc);
}

struct PartText {
  std::string xml;
  std::string rels;
};

// A header or footer part ("w:hdr" or "w:ftr").
PartText header_footer(PackageContext& package, const char* root_name, const std::vector<Paragraph>& paragraphs) {
  // Relationship ids count within one part, so a header or footer has its own writer starting at
  // rId1, even when the body uses the same ids.
  PartWriter writer(package, 1);
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child(root_name);
  declare_namespaces(root);
  for (const Paragraph& p : paragraphs) writer.paragraph(root, p);
  // The format wants at least one block in a header or footer, so an empty list gives one empty
  // paragraph.
  if (paragraphs.empty()) root.append_child("w:p");
  return {xml_text(doc), relationships_xml(writer.relationships())};
}

// The children keep the order of the schema: references, page size, margins, columns, grid. An
// empty relationship id means there is no such part, and its reference is left out.
void section_properties(pugi::xml_node body, const PageSetup& page, const std::string& header_rel,
                        const std::string& footer_rel) {
  pugi::xml_node sect = body.append_child("w:sectPr");
  if (!header_rel.empty()) {
    pugi::xml_node h = sect.append_child("w:headerReference");
    h.append_attribute("w:type") = "default";
    h.append_attribute("r:id") = header_rel.c_str();
  }
  if (!footer_rel.empty()) {
    pugi::xml_node f = sect.append_child("w:footerReference");
    f.append_attribute("w:type") = "default";
    f.append_attribute("r:id") = footer_rel.c_str();
  }
  pugi::xml_node size = sect.append_child("w:pgSz");
  size.append_attribute("w:w") = page.width;
  size.append_attribute("w:h") = page.height;
  pugi::xml_node m = sect.append_child("w:pgMar");
  m.append_attribute("w:top") = page.top;
  m.append_attribute("w:right") = page.right;
  m.append_attribute("w:bottom") = page.bottom;
  m.append_attribute("w:left") = page.left;
  m.append_attribute("w:header") = page.header;
  m.append_attribute("w:footer") = page.footer;
  m.append_attribute("w:gutter") = page.gutter;
  sect.append_child("w:cols").append_attribute("w:space") = 708;
  sect.append_child("w:docGrid").append_attribute("w:linePitch") = 360;
}

// The document part, its body written a block at a time: only one block's
// elements exist at once, however long the guide (the whole body as one
// tree was most of a long document's fresh memory). The same text as the
// whole tree written at once.
std::string document_xml(PartWriter& main, const Document& document, const std::string& header_rel,
                         const std::string& footer_rel) {
  // The root is opened as text because it stays open while the blocks are added. The prefixes used
  // by all the blocks are declared here, as the fragments printed later declare none.
  std::string out = kXmlDeclaration + root_opening("w:document") + "<w:body>";
  pugi::xml_document scratch;
  // The first child is a stand-alone "w:body" that only gives the block a parent. Its children
  // alone are printed, since the real body tag is already in `out`. Without the reset, the next
  // block's body would be a second child and the first block would be printed again.
  auto write_out = [&] {
    for (pugi::xml_node child : scratch.first_child().children()) append_xml_text(out, child);
    scratch.reset();
  };
  for (const Block& b : document.body) {
    main.block(scratch.append_child("w:body"), b);
    write_out();
  }
  // The section properties must be the last element of the body, so they follow the final block.
  section_properties(scratch.append_child("w:body"), document.page, header_rel, footer_rel);
  write_out();
  return out + "</w:body></w:document>";
}

}  // namespace

PackageParts package_parts(const Document& document) {
  PackageContext package;
  // rId1..rId3 are the styles, settings and font table.
  PartWriter main(package, 4);
  std::optional<PartText> header, footer;
  std::string header_rel, footer_rel;
  if (document.header) {
    header = header_footer(package, "w:hdr", *document.header);
    // The target is relative to the folder of document.xml. With both a header and a footer, they
    // get rId4 and rId5, and the body's first link or picture gets rId6.
    header_rel = main.relate(std::string(kRelBase) + "header", "header1.xml", false);
  }
  if (document.footer) {
    footer = header_footer(package, "w:ftr", *document.footer);
    footer_rel = main.relate(std::string(kRelBase) + "footer", "footer1.xml", false);
  }

  std::string document_part = document_xml(main, document, header_rel, footer_rel);

  // These ids are fixed by hand. Adding one here means raising the start number given to `main`,
  // or two relationships would share an id.
  std::vector<Relationship> rels = {
      {"rId1", std::string(kRelBase) + "styles", "styles.xml", false},
      {"rId2", std::string(kRelBase) + "settings", "settings.xml", false},
      {"rId3", std::string(kRelBase) + "fontTable", "fontTable.xml", false},
  };
  rels.insert(rels.end(), main.relationships().begin(), main.relationships().end());

  PackageParts parts;
  auto add = [&](const std::string& name, std::string bytes) { parts.xml.insert_or_assign(name, std::move(bytes)); };
  add("[Content_Types].xml", content_types(header.has_value(), footer.has_value()));
  add("_rels/.rels", package_rels());
  add("word/document.xml", std::move(document_part));
  add("word/_rels/document.xml.rels", relationships_xml(rels));
  add("word/styles.xml", styles());
  add("word/settings.xml", settings());
  add("word/fontTable.xml", font_table());
  if (header) {
    add("word/header1.xml", std::move(header->xml));
    add("word/_rels/header1.xml.rels", std::move(header->rels));
  }
  if (footer) {
    add("word/footer1.xml", std::move(footer->xml));
    add("word/_rels/footer1.xml.rels", std::move(footer->rels));
  }
  // Taken last, when header, footer and body have all added their pictures.
  parts.media = std::move(package.media());
  return parts;
}

}  // namespace tesmora::exporter::docx
