#pragma once

// The WordprocessingML objects the DOCX writer composes: one section with
// its page setup, a default header and footer, and a body of paragraphs and
// tables. Values are in the units of the file format: twips for page and
// paragraph lengths, EMU for pictures, half-points for font sizes, eighths
// of a point for borders. package.h turns a Document into a DOCX package.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "util/scratch_file.h"

namespace tesmora::exporter::docx {

inline constexpr uint64_t kEmuPerPixel = 9525;
inline constexpr uint64_t kEmuPerTwip = 635;

struct Picture {
  std::string bytes;  // the image file, PNG or JPEG, unless it is kept:
  // the file's place in the document's picture file (Document::pictures)
  std::optional<FilePiece> kept;
  std::string extension;  // "png" or "jpeg": names the media part
  uint64_t width_emu = 0;
  uint64_t height_emu = 0;
  // Floating pictures sit at the left edge of the page and the top of their
  // paragraph, without wrapping and without moving the text.
  bool floating = false;
};

struct Text {
  std::string text;
};
struct Break {};  // a line break inside the paragraph ("textWrapping")

struct RunStyle {
  std::optional<std::string> font;  // the ASCII and high-ANSI slots
  std::optional<uint32_t> size;     // half-points, normal and complex script
  bool bold = false;
  bool italic = false;
  std::optional<std::string> color;      // six hex digits
  std::optional<std::string> underline;  // "single", ...
};

struct Run {
  RunStyle style;
  std::vector<std::variant<Text, Break, Picture>> content;
};

// An external link around one run.
struct Hyperlink {
  std::string href;
  Run run;
};

enum class Alignment { Left, Center };
enum class LineRule { Auto, Exact };

struct Spacing {
  std::optional<int32_t> before, after, line;
  std::optional<LineRule> line_rule;
};

struct Paragraph {
  std::optional<Alignment> alignment;
  std::optional<Spacing> spacing;
  bool keep_lines = false;
  bool keep_next = false;  // on the same page as the next paragraph
  std::vector<std::variant<Run, Hyperlink>> children;
};

struct Border {
  std::string type = "single";  // "single", "nil"
  uint32_t size = 0;            // eighths of a point
  std::string color;            // six hex digits; empty for none
  uint32_t space = 0;
};

struct TableBorders {
  Border top, left, bottom, right, inside_h, inside_v;
};

struct Shading {
  std::string pattern = "clear";
  std::string color = "auto";
  std::string fill;
};

struct Table;
struct TableCell;

struct TableRow {
  std::vector<TableCell> cells;
  bool cant_split = false;  // the row is not broken across pages
};

struct Table {
  std::vector<uint32_t> grid;  // column widths, twips
  uint32_t width = 0;          // twips ("dxa")
  std::optional<TableBorders> borders;
  std::vector<TableRow> rows;
};

using Block = std::variant<Paragraph, Table>;

struct TableCell {
  std::optional<uint32_t> width;  // twips ("dxa")
  std::optional<Shading> shading;
  std::optional<Border> bottom_border;
  std::vector<Block> content;
};

struct PageSetup {
  uint32_t width = 11906, height = 16838;  // A4 portrait
  int32_t top = 1985, bottom = 1701;
  uint32_t left = 1701, right = 1701;
  uint32_t header = 851, footer = 992, gutter = 0;
};

struct Document {
  PageSetup page;
  std::optional<std::vector<Paragraph>> header;
  std::optional<std::vector<Paragraph>> footer;
  std::vector<Block> body;
  // Where the step pictures wait for the package, instead of memory (a
  // long guide's are most of the document).
  std::shared_ptr<ScratchFile> pictures;
};

}  // namespace tesmora::exporter::docx
