/*
 * Pins down how free text is split into plain and link segments and how these are written as HTML
 * and as Markdown. Tables give an input and the wanted segments or output; segment lists are
 * compared through a readable text form. Separate tests cover targets that must stay plain text,
 * the small scanning helpers, and very long inputs. A rule often shows in more than one place,
 * such as the known top-level domains, which decide both a helper's answer and whether a bare name
 * becomes a link.
 */
#include "exporter/linkify.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tesmora::exporter {
namespace {

using Segs = std::vector<LinkSegment>;
LinkSegment T(std::string t) { return LinkSegment::plain(std::move(t)); }
LinkSegment L(std::string t, std::string h) { return LinkSegment::link(std::move(t), std::move(h)); }
// For links whose text is also their target. The text is copied for both arguments, since moving
// it into one could empty it before the other is read.
LinkSegment L(std::string t) { return LinkSegment::link(t, t); }

// Folds text, target and kind into one string, so a failed comparison prints readable segments.
std::string describe(const Segs& segs) {
  std::string out;
  for (const auto& s : segs) {
    out += s.kind == LinkSegment::Kind::Text ? "T«" + s.text + "» " : "L«" + s.text + "|" + s.href + "» ";
  }
  return out;
}

TEST(Linkify, SegmentsOfTheLinkTable) {
  struct Row {
    std::string input;
    Segs expected;
  };
  // In the bracket form an empty label shows the target, blanks around the target are trimmed, and
  // a relative file such as docs/guide.pdf is accepted, but a bare word, an anchor or a target
  // with a space inside is not. A scheme glued to a preceding letter is not recognised, yet the
  // domain after it still is. A bare domain ends at a port, so :8080/x stays text.
  const std::vector<Row> rows = {
      {"See https://example.com/docs.", {T("See "), L("https://example.com/docs"), T(".")}},
      {"(see https://example.com/a_(b))", {T("(see "), L("https://example.com/a_(b)"), T(")")}},
      {"HTTPS://EXAMPLE.COM", {L("HTTPS://EXAMPLE.COM")}},
      {"https://", {T("https://")}},
      {"https:// x", {T("https:// x")}},
      {"go to www.example.org/x?y=1", {T("go to "), L("www.example.org/x?y=1", "https://www.example.org/x?y=1")}},
      {"www.example", {T("www.example")}},
      {"www.example.internal", {L("www.example.internal", "https://www.example.internal")}},
      {"mail first.last@example.com, please",
       {T("mail "), L("first.last@example.com", "mailto:first.last@example.com"), T(", please")}},
      {"root@localhost", {T("root@localhost")}},
      {"me@host.invalid", {T("me@host.invalid")}},
      {"example.com:8080/x", {L("example.com", "https://example.com"), T(":8080/x")}},
      {"readme.md", {T("readme.md")}},
      {"index.html", {T("index.html")}},
      {"1.5", {T("1.5")}},
      {"build.sh", {L("build.sh", "https://build.sh")}},
      {"example.co", {L("example.co", "https://example.co")}},
      {"example.me", {L("example.me", "https://example.me")}},
      {"example.blog", {L("example.blog", "https://example.blog")}},
      {"Xhttps://example.com", {T("Xhttps://"), L("example.com", "https://example.com")}},
      {"-example.com", {T("-"), L("example.com", "https://example.com")}},
      {"docsexample.com", {L("docsexample.com", "https://docsexample.com")}},
      {"[manual](docs/guide.pdf)", {L("manual", "docs/guide.pdf")}},
      {"[manual](notes)", {T("[manual](notes)")}},
      {"[manual](#top)", {T("[manual](#top)")}},
      {"[](https://example.com)", {L("https://example.com")}},
      {"[a [b] c](example.com)", {L("a [b] c", "https://example.com")}},
      {"[x](my file.txt)", {T("[x](my file.txt)")}},
      {"[x](javascript:alert(1))", {T("[x](javascript:alert(1))")}},
      {"a < b & c", {T("a < b & c")}},
      {"", {}},
      // Domains: trailing hyphens and dots end them; a label needs a letter or digit.
      {"foo-bar.com-", {L("foo-bar.com", "https://foo-bar.com"), T("-")}},
      {"see example.com.", {T("see "), L("example.com", "https://example.com"), T(".")}},
      {"[site]( www.Example.com )", {L("site", "https://www.Example.com")}},
      {"[mail](mailto:a@b.com) [call](tel:+3112)", {L("mail", "mailto:a@b.com"), T(" "), L("call", "tel:+3112")}},
      {"[f](ftp://files.example.com/a)", {L("f", "ftp://files.example.com/a")}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(describe(scan_links(row.input)), describe(row.expected)) << row.input;
  }
}

// Only http, https, mailto, ftp and tel targets become links; every other
// scheme, whatever its letter case, stays the text it was.
TEST(Linkify, OtherSchemesStayPlainText) {
  // A Windows drive and localhost:8080 are here because what stands before the colon reads as a
  // scheme. A control character refuses the target wherever it stands, even in a relative path
  // without a scheme. One literal is split after \x0b because the d and e that follow are hex
  // digits and would be read as part of the escape.
  for (std::string input : {"[x](javascript:alert(1))", "[x](JavaScript:alert(1))", "[x](vbscript:msgbox)",
                            "[x](data:text/html;base64,PHNjcmlwdD4=)", "[x](file:///etc/passwd)",
                            "[x](chrome://settings)", "[x](c:/windows/x.exe)", "[x](localhost:8080)",
                            // A browser drops leading controls and reads the scheme after them.
                            "[Docs](\x01javascript:alert(1)//.x)", "[Docs](\x1f\x7fjavascript:alert(1)//.x)",
                            "[Docs](java\x01script:alert(1)//.x)",
                            "[Docs](docs/gui\x0b"
                            "de.pdf)",
                            "[x]( javascript:alert(1))", "[x](\tJAVASCRIPT:alert(1))"}) {
    // One segment is expected, so the refused link must not leave its text in several pieces.
    EXPECT_EQ(describe(scan_links(input)), describe({T(input)})) << input;
    EXPECT_EQ(linkify_html(input).find("<a "), std::string::npos) << input;
    // In Markdown the brackets are escaped, so no renderer makes a link of it.
    std::string markdown = input;
    // Works because each input starts with its opening bracket and the first closing one ends the
    // label: [x](c:/a) is expected with a backslash before each of the two brackets, and the
    // target untouched.
    markdown.insert(markdown.find(']'), "\\");
    markdown.insert(0, "\\");
    EXPECT_EQ(linkify_markdown(input), markdown) << input;
  }
  // The exclamation mark is kept while the brackets after it are escaped, which also stops an
  // image. The lone [z] has no target behind it and needs no escape.
  EXPECT_EQ(linkify_markdown("Open ![x](file:///etc/passwd) or [y](https://e.com) [z]"),
            "Open !\\[x\\](file:///etc/passwd) or [y](https://e.com) [z]");
}

// Markdown uses the short angle-bracket form when text and target are the same web address, and
// the bracket form otherwise. A typed entity is escaped so that it is shown as typed: &amp;
// becomes &amp;amp; in both outputs, while an ampersand before a space changes only in HTML.
TEST(Linkify, HtmlAndMarkdownForms) {
  struct Row {
    std::string input, html, markdown;
  };
  // What follows the target in each anchor, starting with the quote that closes href.
  const std::string a = "\" target=\"_blank\" rel=\"noopener noreferrer\">";
  const std::vector<Row> rows = {
      {"See https://example.com/docs.", "See <a href=\"https://example.com/docs" + a + "https://example.com/docs</a>.",
       "See <https://example.com/docs>."},
      {"go to www.example.org/x?y=1", "go to <a href=\"https://www.example.org/x?y=1" + a + "www.example.org/x?y=1</a>",
       "go to [www.example.org/x?y=1](https://www.example.org/x?y=1)"},
      {"[](https://example.com)", "<a href=\"https://example.com" + a + "https://example.com</a>",
       "<https://example.com>"},
      {"a < b & c &amp;", "a &lt; b &amp; c &amp;amp;", "a &lt; b & c &amp;amp;"},
      {"[\"q\" <b>](https://e.com/?a=1&b='2')",
       "<a href=\"https://e.com/?a=1&amp;b=&#39;2&#39;" + a + "&quot;q&quot; &lt;b&gt;</a>",
       "[\"q\" &lt;b&gt;](https://e.com/?a=1&b='2')"},
      // A target that is no autolink, or that a reader would change, is
      // written so it reads back as it is.
      {"[](docs/a.pdf)", "<a href=\"docs/a.pdf" + a + "docs/a.pdf</a>", "[docs/a.pdf](docs/a.pdf)"},
      {"[](https://e.com/<i>)", "<a href=\"https://e.com/&lt;i&gt;" + a + "https://e.com/&lt;i&gt;</a>",
       "[https://e.com/&lt;i&gt;](https://e.com/\\<i\\>)"},
      {"[x](<b>.y)", "<a href=\"&lt;b&gt;.y" + a + "x</a>", "[x](\\<b\\>.y)"},
      {"[x](https://e.com/?q=&amp;&x)", "<a href=\"https://e.com/?q=&amp;amp;&amp;x" + a + "x</a>",
       "[x](https://e.com/?q=&amp;amp;&x)"},
      {"[a\\](b\\c.d) \\", "<a href=\"b\\c.d" + a + "a\\</a> \\", "[a\\\\](b\\\\c.d) \\\\"},
      // Typed backslashes before what is escaped stay the user's characters.
      {"\\<b> \\\\&#1; \\[x](javascript:y)", "\\&lt;b&gt; \\\\&amp;#1; \\[x](javascript:y)",
       "\\\\&lt;b&gt; \\\\\\\\&amp;#1; \\\\\\[x\\](javascript:y)"},
      {"", "", ""},
  };
  // In Markdown a typed backslash is doubled before the escape's own is added, so one in front of
  // a refused link's bracket comes out as three in a row.
  for (const auto& row : rows) {
    EXPECT_EQ(linkify_html(row.input), row.html) << row.input;
    EXPECT_EQ(linkify_markdown(row.input), row.markdown) << row.input;
  }
}

TEST(Linkify, Helpers) {
  EXPECT_EQ(html_escape("<a href='x'>&\"</a>"), "&lt;a href=&#39;x&#39;&gt;&amp;&quot;&lt;/a&gt;");
  EXPECT_TRUE(is_known_tld("COM"));
  EXPECT_TRUE(is_known_tld("software"));
  EXPECT_FALSE(is_known_tld("md"));
  // The end is trimmed step by step: the semicolon, comma and full stop go first, then the second
  // closing bracket, which has no partner. The first has one and stays.
  EXPECT_EQ(trim_link_end("https://x.com/a(b)).,;"), "https://x.com/a(b)");
  EXPECT_EQ(trim_link_end("x]"), "x");
  EXPECT_EQ(trim_link_end("[x]"), "[x]");
  EXPECT_EQ(trim_link_end("?!."), "");
  // The result 8 is the length of a.b-c.de; 0 means no domain, as for a single label or an empty
  // one between two dots.
  EXPECT_EQ(scan_domain("a.b-c.de/x", 0), 8u);
  EXPECT_EQ(scan_domain("single", 0), 0u);
  EXPECT_EQ(scan_domain("x..com", 0), 0u);
  // The tail is measured from the given position: "/b" is 2 long and ends at the space. A colon
  // starts no tail.
  EXPECT_EQ(scan_url_tail("a/b c", 1), 2u);
  EXPECT_EQ(scan_url_tail("a:80", 1), 0u);
  EXPECT_EQ(last_label("a.b.org"), "org");
  EXPECT_EQ(last_label("org"), "org");
  // A scheme starts with a letter; a plus sign may follow, a digit may not lead.
  EXPECT_TRUE(is_valid_scheme("svn+ssh"));
  EXPECT_FALSE(is_valid_scheme("1http"));
  EXPECT_FALSE(is_valid_scheme(""));
}

// Many unmatched brackets must not make the scan quadratic or lose text.
// Long runs of short labels, hyphens and local-part characters: the
// addresses found are the same as in short texts (these once took minutes).
TEST(Linkify, LongRunsOfLabels) {
  std::string labels;
  for (int i = 0; i < 3000; ++i) labels += "a.";
  std::string hyphens;
  for (int i = 0; i < 3000; ++i) hyphens += "a-";
  struct Row {
    std::string input;
    Segs expected;
  };
  // The hyphen row is one label of 6001 characters, so the scan sets no length limit on labels. In
  // the last row a label that ends in a hyphen is left out of the domain, while hyphens inside one
  // are fine.
  const std::vector<Row> rows = {
      {labels + "com", {L(labels + "com", "https://" + labels + "com")}},
      {labels, {T(labels)}},
      {hyphens + "a.org", {L(hyphens + "a.org", "https://" + hyphens + "a.org")}},
      {"x " + hyphens, {T("x " + hyphens)}},
      {labels + "x@example.com", {L(labels + "x@example.com", "mailto:" + labels + "x@example.com")}},
      {"b-.example.com a--b.example.com",
       {T("b-."), L("example.com", "https://example.com"), T(" "), L("a--b.example.com", "https://a--b.example.com")}},
  };
  for (const Row& row : rows) {
    // Only the first 60 characters are printed, to keep a failure readable.
    EXPECT_EQ(describe(scan_links(row.input)), describe(row.expected)) << row.input.substr(0, 60);
  }
}

TEST(Linkify, UnmatchedBracketsKeepTheText) {
  std::string input(20000, '[');
  input += "x";
  auto segs = scan_links(input);
  // Stops here on a wrong count, because the next line reads the first segment.
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_EQ(segs[0].text, input);
}

}  // namespace
}  // namespace tesmora::exporter
