#pragma once

// Finds web addresses, e-mail addresses and Markdown-style links in plain
// user text and cuts the text into plain pieces and links. The HTML and
// Markdown writers use the two renderings; the DOCX paragraphs walk the
// segments themselves.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora::exporter {

struct LinkSegment {
  enum class Kind { Text, Link };
  Kind kind = Kind::Text;
  std::string text;  // the plain text, or a link's display text
  std::string href;  // links only

  static LinkSegment plain(std::string t) { return {Kind::Text, std::move(t), {}}; }
  static LinkSegment link(std::string t, std::string h) { return {Kind::Link, std::move(t), std::move(h)}; }
  bool operator==(const LinkSegment&) const = default;
};

std::vector<LinkSegment> scan_links(std::string_view text);
std::string linkify_html(std::string_view text);
// Markdown that renders as the text reads, also where HTML is passed
// through: '<', '>' and an '&' that would start a character reference come
// out as entities, links as "<href>" or "[text](href)".
std::string linkify_markdown(std::string_view text);
// A link's target as Markdown reads it back, byte for byte: backslashes
// doubled, '<' and '>' escaped (a target beginning with '<' would otherwise be
// read as one in angle brackets, ending at the first '>'), and an '&' that
// would start a character reference written as "&amp;".
std::string markdown_destination(std::string_view target);
// The text as it reads where no link can be drawn (a window title, a
// document's metadata): each link as its own text, the rest as it is.
std::string plain_link_text(std::string_view text);

// & < > " ' become entities; everything else is copied.
std::string html_escape(std::string_view text);

bool is_known_tld(std::string_view label);
std::string_view trim_link_end(std::string_view candidate);
std::size_t scan_domain(std::string_view text, std::size_t start);
std::size_t scan_url_tail(std::string_view text, std::size_t start);
std::string_view last_label(std::string_view domain);
bool is_valid_scheme(std::string_view text);
// Only these schemes may become links: http, https, mailto, ftp and tel.
// Anything else (javascript:, data:, file:, ...) stays plain text.
bool is_allowed_link_scheme(std::string_view scheme);

}  // namespace tesmora::exporter
