/*
 * Builds a guide as one HTML page, in a screen form or a print form, and hands it out in pieces.
 * write_guide_html first settles band heights, colours, background and preset strips, then writes
 * the style sheet, the header, the step sections and the footer through one Page. The print form
 * lays everything out as rows of a table whose head and foot keep room for the bands; the screen
 * form puts strips above and below a main element. Sections are rendered in parallel but arrive in
 * step order, so they can be written straight away.
 */
#include "exporter/html/guide_html.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include <fmt/format.h>

#include "exporter/html/outfit_faces.h"
#include "exporter/html/preset_strips.h"
#include "exporter/html/step_section.h"
#include "exporter/images/data_uri.h"
#include "exporter/images/template_bands.h"
#include "exporter/linkify.h"
#include "exporter/parallel_steps.h"
#include "images/color.h"
#include "util/f32_text.h"
#include "util/text.h"

namespace tesmora::exporter {
namespace {

// Goes by the name alone, in any ASCII letter case, and does not open the file. The size check
// keeps the subtraction from wrapping on short paths.
bool ends_with_image_extension(std::string_view path) {
  std::string lower = to_lower_ascii(path);
  for (std::string_view ext : {".png", ".jpg", ".jpeg", ".svg"}) {
    if (lower.size() >= ext.size() && lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0) return true;
  }
  return false;
}

// A colour reaches the style sheet only as '#' and six hex digits; anything
// else (a preset can come from another installation) gets the slot default.
std::string css_color(const std::string& color, std::string_view fallback) {
  return images::is_css_hex_color(color) ? color : std::string(fallback);
}

// The user's style text must not be able to close its <style> element:
// every '<' becomes the CSS escape of the same character.
std::string css_text(std::string_view css) {
  std::string out;
  out.reserve(css.size());
  for (char c : css) {
    if (c == '<') {
      // The trailing space ends the escape. Without it a following hex digit would be read as part
      // of the code: "<a" has to become "\3c a", not "\3ca".
      out += "\\3c ";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// The page's text, handed to `write` whenever a megabyte has gathered, so
// that the page is never held whole beside its sections. The first failure
// of `write` is kept and ends the writing.
class Page {
 public:
  explicit Page(const PieceWriter& write) : write_(write) {}

  void line(int indent, std::string_view text) {
    out_.append(static_cast<size_t>(indent), ' ');
    out_.append(text);
    out_.push_back('\n');
    flush_when_full();
  }
  void raw(std::string_view text) {
    // From 524,288 bytes on, a text skips the buffer. What has gathered goes out first to keep the
    // page in order, and nothing more is written once a write has failed.
    if (text.size() >= kPieceBytes / 2) {
      // A step's section goes on as it is instead of through the buffer.
      flush();
      if (status_) status_ = write_(text);
      return;
    }
    out_.append(text);
    flush_when_full();
  }
  // Must be the last call: it sends what is still in the buffer and moves the kept status out.
  Status finish() {
    flush();
    return std::move(status_);
  }

 private:
  void flush_when_full() {
    if (out_.size() >= kPieceBytes) flush();
  }
  void flush() {
    if (status_ && !out_.empty()) status_ = write_(out_);
    // Cleared after a failure too, so the buffer does not grow while the rest of the page is still
    // being composed.
    out_.clear();
  }

  static constexpr std::size_t kPieceBytes = 1 << 20;
  // Held by reference, so the caller's writer has to outlive the Page.
  const PieceWriter& write_;
  std::string out_;
  Status status_;
};

// A card's soft shadow, as the page shows it.
constexpr std::string_view kCardShadow = "0 4px 6px -1px rgba(0, 0, 0, 0.1), 0 2px 4px -1px rgba(0, 0, 0, 0.06)";
// The same shadow for print. The browser turns every blurred shadow of a
// printed page into a picture of its own (most of a PDF's printing time);
// unblurred shadows it draws as shapes. Each blurred shadow here is six sharp
// ones, each reaching out to where the blur falls to (k + 0.5) / 6 of its
// peak (k = 0..5; a Gaussian of half the blur radius), with an alpha that
// gives the original's peak where all six lie over each other. The printed
// pages stay within a few levels of grey of the blurred ones.
constexpr std::string_view kPrintedCardShadow =
    "0 4px 0 3.15px rgba(0, 0, 0, 0.0174), 0 4px 0 1.02px rgba(0, 0, 0, 0.0174), "
    "0 4px 0 -0.37px rgba(0, 0, 0, 0.0174), 0 4px 0 -1.63px rgba(0, 0, 0, 0.0174), "
    "0 4px 0 -3.02px rgba(0, 0, 0, 0.0174), 0 4px 0 -5.15px rgba(0, 0, 0, 0.0174), "
    "0 2px 0 1.77px rgba(0, 0, 0, 0.0103), 0 2px 0 0.35px rgba(0, 0, 0, 0.0103), "
    "0 2px 0 -0.58px rgba(0, 0, 0, 0.0103), 0 2px 0 -1.42px rgba(0, 0, 0, 0.0103), "
    "0 2px 0 -2.35px rgba(0, 0, 0, 0.0103), 0 2px 0 -3.77px rgba(0, 0, 0, 0.0103)";

// Filled through css_color, so each value is '#' and six hex digits. The style rules rely on that
// when they append two alpha digits.
struct Colors {
  std::string title_accent, step_number, step_number_text;
};

// `lang` goes into the html tag unescaped and must come from page_lang, which lets through only
// ASCII letters, digits and hyphens.
void write_head(Page& p, const HtmlExportInput& in, const std::string& lang, const std::optional<std::string>& bg,
                const Colors& colors) {
  const bool print = in.print_form, tbg = in.template_background;
  // With a template background the panels turn translucent and the picture areas transparent, so
  // that the background shows through them.
  const std::string panel = tbg ? "rgba(255, 255, 255, 0.4)" : "white";
  const std::string image_bg = tbg ? "transparent" : "white";
  const std::string width = print ? "100%" : "800px";
  const std::string margin = print ? "0" : "0 auto";
  const std::string padding = print ? "0 40px" : "20px 20px";
  const std::string body_bg = print ? "transparent" : (tbg ? "transparent" : "white");
  const std::string extra = print ? "" : "position: relative;";

  p.line(0, "<!DOCTYPE html>");
  p.line(0, "<html lang=\"" + lang + "\">");
  p.line(0, "<head>");
  p.line(4, "<meta charset=\"UTF-8\">");
  p.line(4, "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">");
  // A title element shows markup as plain characters, so the project title goes in as escaped text
  // here, while the h1 gets it through linkify_html.
  p.line(4, "<title>" + html_escape(plain_link_text(in.source.project.title)) + " - Tesmora</title>");
  p.line(4, "<style>");
  // The font travels in the page: opening it asks no one for anything.
  for (const std::string& face : outfit_font_faces()) p.line(8, face);
  p.line(8, "* { box-sizing: border-box; -webkit-print-color-adjust: exact; print-color-adjust: exact; }");
  if (!print) p.line(8, "html, body { height: 100%; margin: 0; padding: 0; }");
  if (print) {
    p.line(8, "html, body { margin: 0; padding: 0; }");
    p.line(8,
           "table.pdf-layout { width: 100%; border-collapse: separate; border-spacing: 0; margin: 0; padding: 0; "
           "table-layout: fixed; }");
    // As header and footer groups, the table's head and foot are repeated on each printed page.
    // Their spacer rows thus keep the content clear of the bands on every page, not just the
    // first.
    p.line(8, "table.pdf-layout thead { display: table-header-group !important; }");
    p.line(8, "table.pdf-layout tfoot { display: table-footer-group !important; }");
    p.line(8,
           "table.pdf-layout thead td, table.pdf-layout tfoot td { padding: 0 !important; border: none "
           "!important; line-height: 0 !important; font-size: 0 !important; }");
    p.line(8, "table.pdf-layout tr { page-break-inside: avoid !important; break-inside: avoid !important; }");
    // The closing line goes with the last step: alone it would fill a page of its own.
    p.line(8, "table.pdf-layout tbody tr:last-child { page-break-before: avoid; break-before: avoid; }");
  }
  if (print && bg) {
    // A fixed element is repeated on each printed page, and 210 by 297 mm covers an A4 sheet. The
    // negative z-index puts it behind the content, which is why the print body stays transparent.
    p.line(8,
           ".pdf-background { position: fixed; top: 0; left: 0; width: 210mm; height: 297mm; z-index: -1000; "
           "background-image: url('" +
               *bg +
               "'); background-size: 100% 100%; background-position: 0 0; "
               "background-repeat: no-repeat; pointer-events: none; -webkit-print-color-adjust: exact; "
               "print-color-adjust: exact; }");
  }
  if (tbg) p.line(8, "html { background-color: transparent !important; }");
  if (print && !tbg) p.line(8, "html { background-color: white !important; }");
  // The page has no margin of its own, so that the background reaches the paper's edge; the spacer
  // rows and the body's side padding make the distance instead.
  p.line(8, "@page { margin: 0; size: A4; }");
  p.line(8,
         "body { font-family: 'Outfit', -apple-system, BlinkMacSystemFont, \"Segoe UI\", Roboto, Helvetica, Arial, "
         "sans-serif; line-height: 1.4; color: #333; width: " +
             width + "; max-width: " + width + "; margin: " + margin + "; padding: " + padding +
             "; background-color: " + body_bg + " !important; " + extra + " }");
  p.line(8, "header { background: " + panel +
                "; border-radius: 16px; border: 1px solid #e5e7eb; border-top: 4px "
                "solid " +
                colors.title_accent +
                "; box-shadow: 0 10px 15px -3px rgba(0, 0, 0, 0.1), 0 4px 6px -2px "
                "rgba(0, 0, 0, 0.05); padding: 20px; margin: 0 auto 25px auto; text-align: center; width: 100%; "
                "max-width: 509px; }");
  p.line(8,
         "h1 { margin: 0 0 10px 0; color: #111827; font-size: 1.85rem; font-weight: 800; letter-spacing: "
         "-0.025em; }");
  p.line(8, ".project-description { color: #4b5563; font-size: 0.95rem; white-space: pre-wrap; line-height: 1.6; }");
  p.line(8, ".step { background: " + panel +
                "; border-radius: 12px; box-shadow: " + std::string(print ? kPrintedCardShadow : kCardShadow) +
                "; margin: 0 auto 25px auto; overflow: hidden; border: 1px solid "
                "#e5e7eb; page-break-inside: avoid; break-inside: avoid; width: 100%; max-width: 509px; }");
  p.line(8,
         ".step-header { padding: 14px 18px; border-bottom: 1px solid #e5e7eb; display: flex; align-items: "
         "flex-start; }");
  // The appended digits are an alpha value: 0d is 13/255, about 5 percent, and 33 is 51/255, 20
  // percent. "#39a1df" becomes "#39a1df0d" for the fill and "#39a1df33" for the line.
  p.line(8, ".step-header.information { background-color: " + colors.step_number +
                "0d; border-bottom-color: " + colors.step_number + "33; }");
  p.line(8,
         ".step-number { background: " + colors.step_number + "; color: " + colors.step_number_text +
             "; width: 22px; height: 22px; border-radius: 50%; display: flex; align-items: center; justify-content: "
             "center; font-weight: bold; font-size: 0.75rem; margin-right: 10px; flex-shrink: 0; margin-top: 2px; }");
  p.line(8, ".step-content { flex-grow: 1; }");
  p.line(8, ".step-instruction { font-size: 1rem; font-weight: 600; color: #111827; margin: 0 0 2px 0; }");
  p.line(8, ".step-instruction.information { color: " + colors.step_number + "; }");
  p.line(8,
         ".step-description { color: #4b5563; font-size: 0.9rem; margin: 0; white-space: pre-wrap; font-style: "
         "italic; }");
  // 507px is the step card's 509px less its 1px border on either side, since box-sizing counts
  // borders into the width. Changing the card's width or border means changing this and the
  // picture's width as well.
  p.line(8, ".image-container { position: relative; width: 507px; background: " + image_bg + "; overflow: hidden; }");
  p.line(8, ".step-image { width: 507px; height: 281px; display: block; object-fit: contain; }");
  p.line(8,
         "footer { margin-top: 30px; text-align: center; color: #9ca3af; font-size: 0.75rem; border-top: 1px solid "
         "#e5e7eb; padding-top: 10px; }");
  // Comes after the built-in rules so that the user's rules win at equal specificity. Built-in
  // declarations marked !important still hold unless the user's are marked so too.
  if (in.custom_css) {
    p.line(8, "/* Custom CSS */");
    p.raw(css_text(*in.custom_css));
    p.raw("\n");
  }
  p.line(4, "</style>");
  p.line(0, "</head>");
}

// `part` is "thead" or "tfoot" and serves as both the opening and the closing tag. The height is
// repeated on cell and block, and the non-breaking space keeps the block from being empty.
std::string spacer_row(std::string_view part, const std::string& mm) {
  return fmt::format(
      "<{0}><tr><td style=\"padding: 0 !important; border: none !important; height: {1}mm; "
      "min-height: {1}mm;\"><div style=\"height: {1}mm; min-height: {1}mm; width: 100%; display: "
      "block; overflow: hidden;\">&nbsp;</div></td></tr></{0}>",
      part, mm);
}

// Renders the step sections on the pool and hands each to `take` in step
// order as soon as the ones before it are done.
template <typename Take>
void render_sections(const HtmlExportInput& in, std::optional<Rgba> ring, Take&& take) {
  // The numbered items point into in.source.steps, and the context below points into `in`; both
  // have to stay unchanged until render_in_order returns.
  const auto numbered = number_export_steps(in.source.steps);
  StepSectionContext ctx{
      in.source.library_root, in.source.confine_step_images, &in.instruction_overrides, ring, in.jpeg_step_images,
      in.picture_folder,      in.source.frames.get()};
  // At least 1, the same count a guide without steps has in a bulk export.
  StepProgress progress(std::max<uint64_t>(numbered.size(), 1), in.bulk_progress, in.send_event);
  render_in_order(
      numbered,
      [&](const NumberedStep& item, images::PictureBuffers& buffers) {
        return render_step_task(item, ctx, progress, buffers);
      },
      take);
  // Without steps no section task runs, so the guide reports itself as one finished step: 0.99 in
  // the single form, one unit past its offset in the bulk form.
  if (numbered.empty()) emit_export_progress(in.send_event, in.bulk_progress, 1, 1);
}

}  // namespace

// Each height is a percentage of the page, and together they may take at most 40. Larger pairs
// shrink in proportion and are rounded to two decimals: 50 and 10 add up to 60, are scaled by
// 40/60 and become 33.33 and 6.67.
BandHeights normalise_band_heights(float header, float footer) {
  BandHeights h{std::clamp(header, 0.0f, 100.0f), std::clamp(footer, 0.0f, 100.0f)};
  const float sum = h.header + h.footer;
  if (sum > 40.0f) {
    const float scale = 40.0f / sum;
    h.header = std::round(h.header * scale * 100.0f) / 100.0f;
    h.footer = std::round(h.footer * scale * 100.0f) / 100.0f;
  }
  return h;
}

// Anything that does not look like a short language tag becomes "en": "pt-BR" passes, while
// "en_US" fails on its underscore. The length limits count bytes after trimming.
std::string page_lang(std::string_view locale) {
  std::string_view t = trim_unicode_whitespace(locale);
  if (t.size() < 2 || t.size() > 12) return "en";
  for (char c : t) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return "en";
  }
  return std::string(t);
}

// The percentage is taken of A4's 297 mm, so 25 gives 74.25 mm. Without a band, a page with a
// template gets no spacer, and one without a template gets 8 mm in place of the missing page
// margin.
float spacer_mm(float height, bool has_template) {
  if (height > kBandHeightEpsilon) return height / 100.0f * 297.0f;
  return has_template ? 0.0f : 8.0f;
}

std::string render_guide_html(const HtmlExportInput& in) {
  std::string page;
  (void)write_guide_html(in, [&page](std::string_view piece) {
    page.append(piece);
    return Status{};
  });
  return page;
}

Status write_guide_html(const HtmlExportInput& in, const PieceWriter& write) {
  const BandHeights heights = normalise_band_heights(in.header_height, in.footer_height);
  const auto ring = images::parse_hex_color(in.annotation_color);
  std::optional<std::string> background;
  // Only a template with an image extension can become the CSS background. Other templates leave
  // it unset but still count as a template for the spacer heights below.
  if (in.print_form && in.template_path && ends_with_image_extension(*in.template_path)) {
    background = template_data_uri(in.source.storage_root, *in.template_path);
  }
  PresetStrips strips;
  // Strips belong to the screen form, where no table head or foot is repeated; their 800px matches
  // the body width set in write_head.
  if (!in.print_form) {
    strips = render_preset_strips(in.source.storage_root, in.template_path, heights.header, heights.footer, "800px");
  }
  const Colors colors{css_color(in.title_accent_color, "#39a1df"), css_color(in.step_number_color, "#39a1df"),
                      css_color(in.step_number_text_color, "#ffffff")};

  const bool print = in.print_form;
  Page p(write);
  write_head(p, in, page_lang(in.locale), background, colors);
  p.line(0, "<body>");
  if (print) {
    if (background) p.line(4, "<div class=\"pdf-background\"></div>");
    p.line(4, "<table class=\"pdf-layout\">");
    p.line(8, spacer_row("thead", f32_text(spacer_mm(heights.header, in.template_path.has_value()))));
    p.line(8, spacer_row("tfoot", f32_text(spacer_mm(heights.footer, in.template_path.has_value()))));
    p.line(8, "<tbody>");
  }
  if (!print && strips.header) p.raw(*strips.header);
  // Inside the table all content must sit in a cell, so the header, each section and the footer
  // get a row of their own.
  if (print) p.line(12, "<tr><td>");
  p.line(4, "<header>");
  if (in.custom_logo_url) {
    // A logo that yields no data URI is left out, and the page goes on without it.
    if (auto logo = logo_data_uri(in.source.storage_root, *in.custom_logo_url)) {
      p.line(8, "<img src=\"" + html_escape(*logo) +
                    "\" alt=\"Logo\" style=\"max-height: 60px; margin-bottom: 15px; "
                    "display: block; margin-left: auto; margin-right: auto;\">");
    }
  }
  p.line(8, "<h1>" + linkify_html(in.source.project.title) + "</h1>");
  if (in.source.project.description) {
    p.line(8, "<p class=\"project-description\">" + linkify_html(*in.source.project.description) + "</p>");
  }
  p.line(4, "</header>");
  if (print) {
    p.line(12, "</td></tr>");
    // One row per section lets the row rules in the style sheet avoid a page break inside a step.
    render_sections(in, ring, [&](const std::string& section) {
      p.line(12, "<tr><td>");
      p.raw(section);
      p.line(12, "</td></tr>");
    });
  } else {
    p.line(0, "");
    p.line(4, "<main>");
    render_sections(in, ring, [&](const std::string& section) { p.raw(section); });
    p.line(4, "</main>");
    p.line(0, "");
    if (strips.footer) p.raw(*strips.footer);
  }
  // This has to stay the last row of the body: the tr:last-child rule ties it to the step before
  // it.
  if (print) p.line(12, "<tr><td>");
  p.line(4, "<footer>");
  p.line(8, "<p>Generated by Tesmora on " + export_date_now() + "</p>");
  p.line(4, "</footer>");
  if (print) {
    p.line(12, "</td></tr>");
    p.line(8, "</tbody>");
    p.line(4, "</table>");
  }
  p.line(0, "</body>");
  p.raw("</html>");
  // The rest of the buffer goes out here, and the first write failure, if there was one, becomes
  // the answer.
  return p.finish();
}

}  // namespace tesmora::exporter
