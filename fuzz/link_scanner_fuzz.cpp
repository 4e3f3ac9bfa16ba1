// Links in exported text: every href that any format writes (the scanner's
// links, the HTML page, the DOCX relations after their XML clean-up) either
// has no scheme, as a browser reads it, or one of the allowed schemes.

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "exporter/docx/part_xml.h"
#include "exporter/linkify.h"
#include "fuzz_target.h"
#include "util/text.h"

namespace {

using namespace tesmora::exporter;

// The scheme of a URL as a browser's parser finds it: leading and trailing
// controls and spaces dropped, tabs and newlines removed; empty for none.
std::string browser_scheme(std::string_view url) {
  std::string s;
  for (char c : url) {
    if (c != '\t' && c != '\n' && c != '\r') s.push_back(c);
  }
  size_t start = 0;
  while (start < s.size() && static_cast<unsigned char>(s[start]) <= 0x20) ++start;
  s = s.substr(start);
  if (s.empty() || !((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= 'A' && s[0] <= 'Z'))) return {};
  size_t i = 1;
  while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '+' || s[i] == '-' || s[i] == '.'))
    ++i;
  if (i >= s.size() || s[i] != ':') return {};
  std::string scheme = s.substr(0, i);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

void check_href(std::string_view href, std::string_view where) {
  const std::string scheme = browser_scheme(href);
  FUZZ_CHECK(scheme.empty() || is_allowed_link_scheme(scheme), std::string(where) + " href " + std::string(href));
}

std::string html_unescape(std::string_view s) {
  std::string out(s);
  for (auto [from, to] : {std::pair{"&quot;", "\""}, {"&#39;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}}) {
    for (size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + 1))
      out.replace(at, std::strlen(from), to);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const LinkSegment& segment : scan_links(text)) {
    if (segment.kind != LinkSegment::Kind::Link) continue;
    check_href(segment.href, "scanner");
    check_href(docx::xml_safe_text(segment.href), "docx");
  }
  const std::string html = linkify_html(text);
  constexpr std::string_view kHref = "href=\"";
  for (size_t at = html.find(kHref); at != std::string::npos; at = html.find(kHref, at + 1)) {
    const size_t start = at + kHref.size(), end = html.find('"', start);
    FUZZ_CHECK(end != std::string::npos, "unterminated href");
    check_href(html_unescape(std::string_view(html).substr(start, end - start)), "html");
  }
  (void)linkify_markdown(text);
  return 0;
}

std::vector<std::string> fuzz_seeds() {
  return {"See [Docs](https://example.com/docs) and www.example.com.",
          "[x](javascript:alert(1))",
          "[Docs](\x01javascript:alert(1)//.x)",
          "mail jane@example.com or http://a.b/c?d=e&f=(g)",
          "[manual](docs/guide.pdf) [a](b.c) [](www.x.org)",
          "example.com/path, [y](tel:+123) [z](ftp://h/p)"};
}
