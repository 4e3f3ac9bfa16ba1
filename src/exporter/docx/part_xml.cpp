/*
 * Writes paragraphs, tables and pictures as WordprocessingML elements and turns the nodes into
 * text. Control runs from `block` down to `paragraph` or `table`, and a table's cells call `block`
 * again, so tables can nest. A link or picture registers a relationship on the way and leaves only
 * its id in the element, so a part's relationships are complete once its last block is written.
 * PackageContext keeps what must be unique across the package, while a PartWriter keeps the
 * relationships of one part. The elements rely on prefixes that the part's root has to declare.
 */
#include "exporter/docx/part_xml.h"

#include <utility>

#include "util/text.h"

namespace tesmora::exporter::docx {
namespace {

constexpr const char* kImageRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
constexpr const char* kLinkRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";

// pugixml copies attribute and text values, so the c_str() of a temporary string may be passed,
// here and in the functions below.
template <typename T>
pugi::xml_node with_val(pugi::xml_node parent, const char* name, T value) {
  pugi::xml_node n = parent.append_child(name);
  n.append_attribute("w:val") = value;
  return n;
}

void write_width(pugi::xml_node parent, const char* name, uint32_t twips) {
  pugi::xml_node w = parent.append_child(name);
  w.append_attribute("w:w") = twips;
  w.append_attribute("w:type") = "dxa";
}

void write_border(pugi::xml_node parent, const char* name, const Border& b) {
  pugi::xml_node n = with_val(parent, name, b.type.c_str());
  // "nil" means no border, so size, space and colour would have no effect.
  if (b.type == "nil") return;
  n.append_attribute("w:sz") = b.size;
  n.append_attribute("w:space") = b.space;
  if (!b.color.empty()) n.append_attribute("w:color") = b.color.c_str();
}

// The children follow the order the schema sets for "w:rPr", which is not the order of the fields
// in RunStyle; readers that check it may refuse another order. The "Cs" elements repeat a setting
// for complex scripts.
void write_style(pugi::xml_node run, const RunStyle& s) {
  const bool any = s.font || s.size || s.bold || s.italic || s.color || s.underline;
  if (!any) return;
  pugi::xml_node pr = run.append_child("w:rPr");
  if (s.font) {
    pugi::xml_node f = pr.append_child("w:rFonts");
    f.append_attribute("w:ascii") = s.font->c_str();
    f.append_attribute("w:hAnsi") = s.font->c_str();
  }
  if (s.bold) {
    pr.append_child("w:b");
    pr.append_child("w:bCs");
  }
  if (s.italic) {
    pr.append_child("w:i");
    pr.append_child("w:iCs");
  }
  if (s.color) with_val(pr, "w:color", s.color->c_str());
  if (s.size) {
    with_val(pr, "w:sz", *s.size);
    with_val(pr, "w:szCs", *s.size);
  }
  if (s.underline) with_val(pr, "w:u", s.underline->c_str());
}

// "w:pPr" has to be the first child of its paragraph, so this must run before any run or link is
// added.
void write_paragraph_properties(pugi::xml_node p, const Paragraph& para) {
  if (!para.keep_next && !para.keep_lines && !para.spacing && !para.alignment) return;
  pugi::xml_node pr = p.append_child("w:pPr");
  if (para.keep_next) pr.append_child("w:keepNext");
  if (para.keep_lines) pr.append_child("w:keepLines");
  if (para.spacing) {
    const Spacing& s = *para.spacing;
    pugi::xml_node sp = pr.append_child("w:spacing");
    // Unset values are left out and fall back on the document's defaults, whereas a zero is
    // written, because it overrides them.
    if (s.before) sp.append_attribute("w:before") = *s.before;
    if (s.after) sp.append_attribute("w:after") = *s.after;
    if (s.line) sp.append_attribute("w:line") = *s.line;
    // The rule decides the unit of "w:line": 360 is one and a half lines under "auto" (240ths of a
    // line), but 18 pt under "exact" (twips).
    if (s.line_rule) sp.append_attribute("w:lineRule") = *s.line_rule == LineRule::Exact ? "exact" : "auto";
  }
  if (para.alignment) with_val(pr, "w:jc", *para.alignment == Alignment::Center ? "center" : "left");
}

// Serves both the drawing's frame and the picture's shape inside it, so the two agree. At 9525 EMU
// a pixel, a width of 100 pixels is a cx of 952500.
void write_extent(pugi::xml_node parent, const char* name, const Picture& pic) {
  pugi::xml_node e = parent.append_child(name);
  e.append_attribute("cx") = static_cast<unsigned long long>(pic.width_emu);
  e.append_attribute("cy") = static_cast<unsigned long long>(pic.height_emu);
}

void set_zero_distances(pugi::xml_node n) {
  for (const char* d : {"distT", "distB", "distL", "distR"}) n.append_attribute(d) = 0;
}

// The anchor's settings before the picture itself: at the page's left edge,
// the paragraph's top, no wrapping, in front of the text.
pugi::xml_node write_anchor(pugi::xml_node drawing, const Picture& pic) {
  pugi::xml_node a = drawing.append_child("wp:anchor");
  set_zero_distances(a);
  // Zero switches off the simple position. Its element below is still required by the schema, but
  // the place comes from "wp:positionH" and "wp:positionV".
  a.append_attribute("simplePos") = 0;
  a.append_attribute("relativeHeight") = 190500;
  a.append_attribute("behindDoc") = 0;
  a.append_attribute("locked") = 0;
  a.append_attribute("layoutInCell") = 0;
  a.append_attribute("allowOverlap") = 0;
  pugi::xml_node simple = a.append_child("wp:simplePos");
  simple.append_attribute("x") = 0;
  simple.append_attribute("y") = 0;
  pugi::xml_node h = a.append_child("wp:positionH");
  h.append_attribute("relativeFrom") = "page";
  h.append_child("wp:posOffset").text() = 0;
  pugi::xml_node v = a.append_child("wp:positionV");
  v.append_attribute("relativeFrom") = "paragraph";
  v.append_child("wp:align").text() = "top";
  // The extent has to follow the positions and come before the effect extent, which `picture` adds
  // next.
  write_extent(a, "wp:extent", pic);
  return a;
}

}  // namespace

// The number is the count of media so far plus one, so names stay unique as long as nothing leaves
// the list between parts. A first PNG is stored as "word/media/image1.png" and returned as
// "media/image1.png", the form a relationship needs, being relative to the "word" folder. Equal
// pictures are not merged: one used twice is listed twice.
std::string PackageContext::add_media(const Picture& picture) {
  const std::string name = "media/image" + std::to_string(media_.size() + 1) + "." + picture.extension;
  media_.push_back({"word/" + name, picture.bytes, picture.kept});
  return name;
}

// Ids follow the order of the calls. Equal targets are not looked up, so the same link used twice
// gets two ids.
std::string PartWriter::relate(std::string type, std::string target, bool external) {
  std::string id = "rId" + std::to_string(next_rel_++);
  rels_.push_back({id, std::move(type), std::move(target), external});
  return id;
}

void PartWriter::block(pugi::xml_node parent, const Block& b) {
  if (const auto* p = std::get_if<Paragraph>(&b)) {
    paragraph(parent, *p);
  } else {
    table(parent, std::get<Table>(b));
  }
}

void PartWriter::paragraph(pugi::xml_node parent, const Paragraph& para) {
  pugi::xml_node p = parent.append_child("w:p");
  write_paragraph_properties(p, para);
  for (const auto& child : para.children) {
    if (const auto* r = std::get_if<Run>(&child)) {
      run(p, *r);
      continue;
    }
    const auto& link = std::get<Hyperlink>(child);
    pugi::xml_node h = p.append_child("w:hyperlink");
    // The address ends up in the relationships part, not in this element, and characters that XML
    // forbids would make that part unreadable; hence the filter.
    h.append_attribute("r:id") = relate(kLinkRel, xml_safe_text(link.href), true).c_str();
    run(h, link.run);
  }
}

void PartWriter::run(pugi::xml_node parent, const Run& r) {
  pugi::xml_node node = parent.append_child("w:r");
  write_style(node, r.style);
  for (const auto& item : r.content) {
    if (const auto* t = std::get_if<Text>(&item)) {
      pugi::xml_node text = node.append_child("w:t");
      // Without "preserve" a reader may drop spaces at the ends of a piece, and words would run
      // into a link beside them.
      text.append_attribute("xml:space") = "preserve";
      // The filter also keeps NUL characters out, so c_str() does not cut the text short.
      text.text() = xml_safe_text(t->text).c_str();
    } else if (std::holds_alternative<Break>(item)) {
      node.append_child("w:br").append_attribute("w:type") = "textWrapping";
    } else {
      picture(node, std::get<Picture>(item));
    }
  }
}

void PartWriter::picture(pugi::xml_node run, const Picture& pic) {
  // The media part is added first because its name is the relationship's target.
  const std::string rel = relate(kImageRel, package_.add_media(pic), false);
  // The id comes from the package's shared counter, as Word expects drawing ids to differ across
  // the document.
  const uint32_t id = package_.next_drawing_id();
  const std::string name = "Picture " + std::to_string(id);

  pugi::xml_node drawing = run.append_child("w:drawing");
  pugi::xml_node holder;
  // An anchor and an inline drawing share their remaining children apart from the wrapping, so the
  // code after this works on whichever `holder` was made.
  if (pic.floating) {
    holder = write_anchor(drawing, pic);
  } else {
    holder = drawing.append_child("wp:inline");
    set_zero_distances(holder);
    write_extent(holder, "wp:extent", pic);
  }
  pugi::xml_node effect = holder.append_child("wp:effectExtent");
  for (const char* side : {"l", "t", "r", "b"}) effect.append_attribute(side) = 0;
  // An anchor must state its wrapping at exactly this place, between effect extent and properties;
  // an inline drawing has no such element.
  if (pic.floating) holder.append_child("wp:wrapNone");
  pugi::xml_node doc_pr = holder.append_child("wp:docPr");
  doc_pr.append_attribute("id") = id;
  doc_pr.append_attribute("name") = name.c_str();
  holder.append_child("wp:cNvGraphicFramePr").append_child("a:graphicFrameLocks").append_attribute("noChangeAspect") =
      1;

  pugi::xml_node data = holder.append_child("a:graphic").append_child("a:graphicData");
  data.append_attribute("uri") = "http://schemas.openxmlformats.org/drawingml/2006/picture";
  pugi::xml_node pict = data.append_child("pic:pic");
  pugi::xml_node nv = pict.append_child("pic:nvPicPr");
  pugi::xml_node c_nv = nv.append_child("pic:cNvPr");
  c_nv.append_attribute("id") = id;
  c_nv.append_attribute("name") = name.c_str();
  nv.append_child("pic:cNvPicPr");
  pugi::xml_node fill = pict.append_child("pic:blipFill");
  // The element refers to the image by relationship id; the bytes travel in the package's media
  // list.
  fill.append_child("a:blip").append_attribute("r:embed") = rel.c_str();
  fill.append_child("a:stretch").append_child("a:fillRect");
  pugi::xml_node sp = pict.append_child("pic:spPr");
  pugi::xml_node xfrm = sp.append_child("a:xfrm");
  pugi::xml_node off = xfrm.append_child("a:off");
  off.append_attribute("x") = 0;
  off.append_attribute("y") = 0;
  write_extent(xfrm, "a:ext", pic);
  pugi::xml_node geom = sp.append_child("a:prstGeom");
  geom.append_attribute("prst") = "rect";
  geom.append_child("a:avLst");
}

void PartWriter::table(pugi::xml_node parent, const Table& t) {
  pugi::xml_node tbl = parent.append_child("w:tbl");
  pugi::xml_node pr = tbl.append_child("w:tblPr");
  write_width(pr, "w:tblW", t.width);
  // Without borders of its own a table shows none, since the default table style in the styles
  // part sets none.
  if (t.borders) {
    pugi::xml_node b = pr.append_child("w:tblBorders");
    write_border(b, "w:top", t.borders->top);
    write_border(b, "w:left", t.borders->left);
    write_border(b, "w:bottom", t.borders->bottom);
    write_border(b, "w:right", t.borders->right);
    write_border(b, "w:insideH", t.borders->inside_h);
    write_border(b, "w:insideV", t.borders->inside_v);
  }
  pugi::xml_node grid = tbl.append_child("w:tblGrid");
  // The grid element is written even when it has no columns, as the schema requires it. No column
  // spans are written, so a cell takes one grid column.
  for (uint32_t w : t.grid) grid.append_child("w:gridCol").append_attribute("w:w") = w;
  for (const TableRow& row : t.rows) {
    pugi::xml_node tr = tbl.append_child("w:tr");
    if (row.cant_split) tr.append_child("w:trPr").append_child("w:cantSplit");
    for (const TableCell& c : row.cells) cell(tr, c);
  }
}

void PartWriter::cell(pugi::xml_node row, const TableCell& c) {
  pugi::xml_node tc = row.append_child("w:tc");
  // Width, borders, shading is the order the schema sets for "w:tcPr". The element must also come
  // before the cell's content.
  if (c.width || c.bottom_border || c.shading) {
    pugi::xml_node pr = tc.append_child("w:tcPr");
    if (c.width) write_width(pr, "w:tcW", *c.width);
    if (c.bottom_border) write_border(pr.append_child("w:tcBorders"), "w:bottom", *c.bottom_border);
    if (c.shading) {
      pugi::xml_node shd = with_val(pr, "w:shd", c.shading->pattern.c_str());
      shd.append_attribute("w:color") = c.shading->color.c_str();
      shd.append_attribute("w:fill") = c.shading->fill.c_str();
    }
  }
  for (const Block& b : c.content) block(tc, b);
  // A cell must end with a paragraph (readers refuse a cell that is empty
  // or ends with a nested table).
  if (c.content.empty() || std::holds_alternative<Table>(c.content.back())) tc.append_child("w:p");
}

std::string xml_safe_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    // The loop has no step of its own and relies on `decode_utf8` to move `pos` on, also when
    // decoding fails. Bytes that cannot be decoded leave a visible U+FFFD.
    auto c = decode_utf8(text, pos);
    if (!c) {
      append_utf8(out, U'\uFFFD');
      continue;
    }
    // The characters XML 1.0 permits. Others are dropped without a mark, so 'a', 0x01, 'b' gives
    // "ab". Markup characters such as '<' pass, because pugixml escapes them when printing.
    const bool allowed = *c == U'\t' || *c == U'\n' || *c == U'\r' || (*c >= 0x20 && *c <= 0xD7FF) ||
                         (*c >= 0xE000 && *c <= 0xFFFD) || *c >= 0x10000;
    if (allowed) append_utf8(out, *c);
  }
  return out;
}

namespace {

// One list for both ways of opening a root, so the document, header and footer parts declare the
// same prefixes.
constexpr std::pair<const char*, const char*> kNamespaces[] = {
    {"xmlns:w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main"},
    {"xmlns:r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"},
    {"xmlns:wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
    {"xmlns:a", "http://schemas.openxmlformats.org/drawingml/2006/main"},
    {"xmlns:pic", "http://schemas.openxmlformats.org/drawingml/2006/picture"},
};

struct StringWriter final : pugi::xml_writer {
  explicit StringWriter(std::string& text) : out(text) {}
  // pugixml may hand over its output in several chunks, so each is appended.
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
  std::string& out;
};

}  // namespace

void declare_namespaces(pugi::xml_node root) {
  for (const auto& [name, uri] : kNamespaces) root.append_attribute(name) = uri;
}

std::string root_opening(std::string_view name) {
  std::string out = "<" + std::string(name);
  // Nothing is escaped here, so the names and values must be free of quotes and markup characters.
  for (const auto& [attribute, uri] : kNamespaces) out += " " + std::string(attribute) + "=\"" + uri + "\"";
  return out + ">";
}

void append_xml_text(std::string& out, pugi::xml_node node) {
  StringWriter writer(out);
  // The raw format adds no indentation or line breaks, so fragments printed one after another join
  // up as if they came from one tree.
  node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
}

std::string xml_text(const pugi::xml_document& doc) {
  std::string out = kXmlDeclaration;
  StringWriter writer(out);
  // `out` already starts with the declaration; without the flag, `save` would write a second one
  // and the XML would be malformed.
  doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return out;
}

}  // namespace tesmora::exporter::docx
