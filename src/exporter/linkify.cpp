#include "exporter/linkify.h"

#include <algorithm>
#include <array>
#include <optional>

#include "util/text.h"

namespace tesmora::exporter {
namespace {

constexpr std::array<std::string_view, 88> kKnownTlds = {
    "ae",  "agency", "ai",  "ar",    "art",  "at",   "au", "be",    "bg",   "biz",    "blog",     "br",    "ca",
    "cc",  "ch",     "cl",  "cloud", "club", "cn",   "co", "com",   "cz",   "de",     "design",   "dev",   "dk",
    "edu", "es",     "eu",  "fi",    "fm",   "fr",   "gg", "gov",   "gr",   "hk",     "hu",       "ie",    "il",
    "in",  "info",   "int", "io",    "is",   "it",   "jp", "kr",    "life", "link",   "live",     "lu",    "ly",
    "me",  "media",  "mil", "mx",    "net",  "news", "nl", "no",    "nz",   "online", "org",      "page",  "pl",
    "pro", "pt",     "ro",  "ru",    "se",   "sg",   "sh", "shop",  "site", "sk",     "software", "store", "tech",
    "to",  "tr",     "tv",  "tw",    "ua",   "uk",   "us", "world", "xyz",  "za"};

static_assert(std::is_sorted(kKnownTlds.begin(), kKnownTlds.end()));

bool is_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_url_char(char c) {
  if (is_alnum(c)) return true;
  switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case '-':
    case '.':
    case '/':
    case ':':
    case ';':
    case '=':
    case '?':
    case '@':
    case '[':
    case ']':
    case '_':
    case '~': return true;
    default: return false;
  }
}

bool is_local_part_char(char c) { return is_alnum(c) || c == '%' || c == '+' || c == '-' || c == '.' || c == '_'; }

bool starts_with_lower(std::string_view text, std::size_t pos, std::string_view prefix) {
  if (text.size() - pos < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[pos + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool has_unicode_whitespace(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    auto c = decode_utf8(s, pos);
    if (c && is_unicode_whitespace(*c)) return true;
  }
  return false;
}

// For every opening character, the position of the closer that ends the
// level it opens (npos when there is none). One pass with a stack, so that
// the scanner never rescans the rest of the text for each bracket.
std::vector<std::size_t> match_pairs(std::string_view text, char open, char close) {
  std::vector<std::size_t> match(text.size(), std::string_view::npos);
  std::vector<std::size_t> stack;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == open) {
      stack.push_back(i);
    } else if (text[i] == close && !stack.empty()) {
      match[stack.back()] = i;
      stack.pop_back();
    }
  }
  return match;
}

struct FoundLink {
  std::size_t length;  // of the source span
  LinkSegment link;
};

// The href of a Markdown-style link's target, or none when it is no link.
std::optional<std::string> markdown_target_href(std::string_view target) {
  // A browser skips control characters around a URL and inside its scheme,
  // so a target holding one could hide a scheme from the check below; no
  // real link has one.
  for (char c : target) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
  }
  auto colon = target.find(':');
  if (colon != std::string_view::npos && is_valid_scheme(target.substr(0, colon))) {
    if (!is_allowed_link_scheme(target.substr(0, colon))) return std::nullopt;
    return std::string(target);
  }
  if (starts_with_lower(target, 0, "www.")) return "https://" + std::string(target);
  std::size_t d = scan_domain(target, 0);
  if (d > 0 && d + scan_url_tail(target, d) == target.size() && is_known_tld(last_label(target.substr(0, d)))) {
    return "https://" + std::string(target);
  }
  if (target.find('.') == std::string_view::npos) return std::nullopt;
  return std::string(target);
}

// The domain from every start at once, from the right: each start's domain
// ends where the domain of the label after its dot ends, so a text of
// thousands of short labels ("a.a.a....") costs one pass instead of one
// pass per label.
class DomainTable {
 public:
  explicit DomainTable(std::string_view text) : end_(text.size() + 1), labels_(text.size() + 1, 0) {
    const std::size_t n = text.size();
    // run[i]: where the run of letters, digits and hyphens from i ends.
    std::vector<std::size_t> run(n + 1, n);
    for (std::size_t i = n; i-- > 0;) run[i] = (is_alnum(text[i]) || text[i] == '-') ? run[i + 1] : i;
    // trimmed[q]: q without the hyphens just before it.
    std::vector<std::size_t> trimmed(n + 1);
    for (std::size_t q = 0; q <= n; ++q) trimmed[q] = (q > 0 && text[q - 1] == '-') ? trimmed[q - 1] : q;
    end_[n] = n;
    for (std::size_t start = n; start-- > 0;) {
      end_[start] = start;
      if (!is_alnum(text[start])) continue;
      const std::size_t q = run[start + 1];
      const std::size_t r = std::max(trimmed[q], start + 1);
      if (r == q && q + 1 < n && text[q] == '.' && is_alnum(text[q + 1])) {
        end_[start] = end_[q + 1];
        labels_[start] = labels_[q + 1] + 1;
      } else {
        end_[start] = r;
        labels_[start] = 1;
      }
    }
  }
  // The length of the domain from `start`: its labels of letters, digits
  // and inner hyphens, joined by single dots; 0 unless there are two labels.
  std::size_t length(std::size_t start) const {
    return start < labels_.size() && labels_[start] >= 2 ? end_[start] - start : 0;
  }

 private:
  std::vector<std::size_t> end_;
  std::vector<uint32_t> labels_;
};

class Scanner {
 public:
  explicit Scanner(std::string_view text)
      : text_(text), brackets_(match_pairs(text, '[', ']')), parens_(match_pairs(text, '(', ')')), domains_(text) {}

  std::vector<LinkSegment> run() {
    std::size_t p = 0;
    while (p < text_.size()) {
      if (auto found = try_at(p)) {
        flush();
        out_.push_back(std::move(found->link));
        p += found->length;
      } else {
        pending_.push_back(text_[p]);
        ++p;
      }
    }
    flush();
    return std::move(out_);
  }

 private:
  std::optional<FoundLink> try_at(std::size_t p) const {
    if (text_[p] == '[') {
      if (auto f = markdown_link(p)) return f;
    }
    if (p > 0 && is_alnum(text_[p - 1])) return std::nullopt;
    if (auto f = web_address(p)) return f;
    if (auto f = www_address(p)) return f;
    if (auto f = email_address(p)) return f;
    return bare_domain(p);
  }

  std::optional<FoundLink> markdown_link(std::size_t p) const {
    std::size_t close = brackets_[p];
    if (close == std::string_view::npos || close + 1 >= text_.size() || text_[close + 1] != '(') return std::nullopt;
    std::size_t paren_close = parens_[close + 1];
    if (paren_close == std::string_view::npos) return std::nullopt;
    std::string_view label = text_.substr(p + 1, close - p - 1);
    std::string_view target = trim_unicode_whitespace(text_.substr(close + 2, paren_close - close - 2));
    if (target.empty() || has_unicode_whitespace(target)) return std::nullopt;
    auto href = markdown_target_href(target);
    if (!href) return std::nullopt;
    std::string display(label.empty() ? target : label);
    return FoundLink{paren_close - p + 1, LinkSegment::link(std::move(display), std::move(*href))};
  }

  std::optional<FoundLink> web_address(std::size_t p) const {
    if (text_.size() - p < 8) return std::nullopt;
    std::size_t scheme = 0;
    if (starts_with_lower(text_, p, "https://")) {
      scheme = 8;
    } else if (starts_with_lower(text_, p, "http://")) {
      scheme = 7;
    } else {
      return std::nullopt;
    }
    std::size_t end = p + scheme;
    while (end < text_.size() && is_url_char(text_[end])) ++end;
    std::string_view candidate = trim_link_end(text_.substr(p, end - p));
    if (candidate.size() <= scheme) return std::nullopt;
    return FoundLink{candidate.size(), LinkSegment::link(std::string(candidate), std::string(candidate))};
  }

  std::optional<FoundLink> www_address(std::size_t p) const {
    if (!starts_with_lower(text_, p, "www.")) return std::nullopt;
    std::size_t d = domains_.length(p + 4);
    if (d == 0) return std::nullopt;
    std::size_t end = p + 4 + d;
    end += scan_url_tail(text_, end);
    std::string_view candidate = trim_link_end(text_.substr(p, end - p));
    if (candidate.empty()) return std::nullopt;
    return FoundLink{candidate.size(), LinkSegment::link(std::string(candidate), "https://" + std::string(candidate))};
  }

  std::optional<FoundLink> email_address(std::size_t p) const {
    // Every start inside one run of local-part characters ends at the same
    // place: find it once per run.
    if (p < local_from_ || p >= local_end_) {
      local_from_ = local_end_ = p;
      while (local_end_ < text_.size() && is_local_part_char(text_[local_end_])) ++local_end_;
    }
    const std::size_t at = local_end_;
    if (at == p || at >= text_.size() || text_[at] != '@') return std::nullopt;
    std::size_t d = domains_.length(at + 1);
    if (d == 0 || !is_known_tld(last_label(text_.substr(at + 1, d)))) return std::nullopt;
    std::string_view candidate = trim_link_end(text_.substr(p, at + 1 + d - p));
    if (candidate.empty()) return std::nullopt;
    return FoundLink{candidate.size(), LinkSegment::link(std::string(candidate), "mailto:" + std::string(candidate))};
  }

  std::optional<FoundLink> bare_domain(std::size_t p) const {
    std::size_t d = domains_.length(p);
    if (d == 0 || !is_known_tld(last_label(text_.substr(p, d)))) return std::nullopt;
    std::size_t end = p + d;
    end += scan_url_tail(text_, end);
    std::string_view candidate = trim_link_end(text_.substr(p, end - p));
    if (candidate.empty()) return std::nullopt;
    return FoundLink{candidate.size(), LinkSegment::link(std::string(candidate), "https://" + std::string(candidate))};
  }

  void flush() {
    if (pending_.empty()) return;
    out_.push_back(LinkSegment::plain(std::move(pending_)));
    pending_.clear();
  }

  std::string_view text_;
  std::vector<std::size_t> brackets_;
  std::vector<std::size_t> parens_;
  DomainTable domains_;
  mutable std::size_t local_from_ = 0, local_end_ = 0;  // the last run of local-part characters
  std::string pending_;
  std::vector<LinkSegment> out_;
};

}  // namespace

bool is_known_tld(std::string_view label) {
  std::string lower = to_lower_ascii(label);
  return std::binary_search(kKnownTlds.begin(), kKnownTlds.end(), std::string_view(lower));
}

std::string_view trim_link_end(std::string_view candidate) {
  auto count = [&](char c) { return std::count(candidate.begin(), candidate.end(), c); };
  while (!candidate.empty()) {
    char last = candidate.back();
    bool remove = false;
    switch (last) {
      case '!':
      case '"':
      case '\'':
      case ',':
      case '.':
      case ':':
      case ';':
      case '?': remove = true; break;
      case ')': remove = count('(') < count(')'); break;
      case ']': remove = count('[') < count(']'); break;
      case '}': remove = count('{') < count('}'); break;
      default: break;
    }
    if (!remove) break;
    candidate.remove_suffix(1);
  }
  return candidate;
}

std::size_t scan_domain(std::string_view text, std::size_t start) {
  if (start >= text.size()) return 0;
  return DomainTable(text.substr(start)).length(0);
}

std::size_t scan_url_tail(std::string_view text, std::size_t start) {
  if (start >= text.size()) return 0;
  char c = text[start];
  if (c != '/' && c != '?' && c != '#') return 0;
  std::size_t end = start;
  while (end < text.size() && is_url_char(text[end])) ++end;
  return end - start;
}

std::string_view last_label(std::string_view domain) {
  auto dot = domain.rfind('.');
  return dot == std::string_view::npos ? domain : domain.substr(dot + 1);
}

bool is_valid_scheme(std::string_view text) {
  if (text.empty() || !is_alpha(text[0])) return false;
  return std::all_of(text.begin() + 1, text.end(),
                     [](char c) { return is_alnum(c) || c == '+' || c == '-' || c == '.'; });
}

bool is_allowed_link_scheme(std::string_view scheme) {
  std::string lower = to_lower_ascii(scheme);
  return lower == "http" || lower == "https" || lower == "mailto" || lower == "ftp" || lower == "tel";
}

std::vector<LinkSegment> scan_links(std::string_view text) { return Scanner(text).run(); }

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string linkify_html(std::string_view text) {
  std::string out;
  for (const auto& seg : scan_links(text)) {
    if (seg.kind == LinkSegment::Kind::Text) {
      out += html_escape(seg.text);
    } else {
      out += "<a href=\"" + html_escape(seg.href) + "\" target=\"_blank\" rel=\"noopener noreferrer\">" +
             html_escape(seg.text) + "</a>";
    }
  }
  return out;
}

namespace {

// Whether "&" at `pos` would be read as a character reference ("&amp;",
// "&#60;", "&#x3c;").
bool starts_reference(std::string_view text, std::size_t pos) {
  std::size_t end = pos + 1;
  while (end < text.size() && (is_alnum(text[end]) || text[end] == '#')) ++end;
  return end > pos + 1 && end < text.size() && text[end] == ';';
}

// Text for Markdown that reads as typed in any renderer, also one that passes
// HTML through: '<', '>' and an '&' that would start a character reference
// become entities, so no text is taken for a tag, a comment or a character
// reference; the brackets of a "[text](target)" that is no link here (its
// target was refused) are escaped, so no renderer makes a link of it. A run
// of backslashes typed right before any of these characters is doubled, so
// it stays the user's own instead of escaping them; so is one at the end of
// the piece.
std::string markdown_text(std::string_view text) {
  std::vector<bool> bracket(text.size(), false);
  if (text.find('[') != std::string_view::npos) {
    const auto brackets = match_pairs(text, '[', ']');
    for (std::size_t i = 0; i < text.size(); ++i) {
      const std::size_t close = brackets[i];
      if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != '(') continue;
      bracket[i] = bracket[close] = true;
    }
  }
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t backslashes = 0;  // the run of them just copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '<' || c == '>' || c == '&' || bracket[i]) {
      out.append(backslashes, '\\');
      backslashes = 0;
      if (c == '<') {
        out += "&lt;";
      } else if (c == '>') {
        out += "&gt;";
      } else if (c == '&') {
        out += starts_reference(text, i) ? "&amp;" : "&";
      } else {
        out.push_back('\\');
        out.push_back(c);
      }
      continue;
    }
    out.push_back(c);
    backslashes = c == '\\' ? backslashes + 1 : 0;
  }
  // Whatever follows the piece (a link, the writer's own "**" or "_") is
  // not to be escaped by it either.
  out.append(backslashes, '\\');
  return out;
}

// Whether "<href>" is an autolink to exactly `href`: a scheme of 2 to 32
// characters and a colon, then no blank, control character, '<' or '>'.
// Anything else between angle brackets a renderer takes for text or HTML.
bool is_markdown_autolink(std::string_view href) {
  const auto colon = href.find(':');
  if (colon == std::string_view::npos || colon < 2 || colon > 32 || !is_valid_scheme(href.substr(0, colon))) {
    return false;
  }
  return std::none_of(href.begin(), href.end(), [](char c) {
    return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '<' || c == '>';
  });
}

}  // namespace

std::string markdown_destination(std::string_view href) {
  std::string out;
  out.reserve(href.size() + 8);
  for (std::size_t i = 0; i < href.size(); ++i) {
    const char c = href[i];
    if (c == '\\' || c == '<' || c == '>') {
      out.push_back('\\');
      out.push_back(c);
    } else if (c == '&' && starts_reference(href, i)) {
      out += "&amp;";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string plain_link_text(std::string_view text) {
  std::string out;
  for (const auto& seg : scan_links(text)) out += seg.text;
  return out;
}

std::string linkify_markdown(std::string_view text) {
  std::string out;
  for (const auto& seg : scan_links(text)) {
    if (seg.kind == LinkSegment::Kind::Text) {
      out += markdown_text(seg.text);
    } else if (seg.text == seg.href && is_markdown_autolink(seg.href)) {
      out += "<" + seg.href + ">";
    } else {
      out += "[" + markdown_text(seg.text) + "](" + markdown_destination(seg.href) + ")";
    }
  }
  return out;
}

}  // namespace tesmora::exporter
