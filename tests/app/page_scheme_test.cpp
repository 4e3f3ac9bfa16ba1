/*
 * Checks how page urls turn into responses from a table of Brotli-compressed files. Most tests
 * build a small table in memory, so that body, content type and headers can be compared with known
 * bytes; the last one goes through the table built into the program. Files are passed as a span
 * over the table's entries, so a PageTable must outlive the calls that read it.
 */
#include "platform/page_scheme.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/page_files.h"
#include "util/brotli.h"

namespace tesmora::app {
namespace {

// A page table built the way the build builds it: every file Brotli-compressed.
class PageTable {
 public:
  void add(std::string key, const std::string& bytes) { add_stored(std::move(key), compress(bytes), bytes.size()); }
  // Stores the bytes as given but still marks them as Brotli, which lets a test add data that does
  // not decompress.
  void add_stored(std::string key, std::string stored, std::size_t raw_size) {
    keys_.push_back(std::move(key));
    data_.push_back(std::move(stored));
    // The entry holds a raw pointer to the bytes, so it is made from the stored string after the
    // move and not from the parameter.
    files_.push_back({keys_.back(), reinterpret_cast<const unsigned char*>(data_.back().data()), data_.back().size(),
                      raw_size, true});
  }
  std::span<const EmbeddedFile> files() const { return files_; }

  // The buffer has the encoder's upper bound plus 16 bytes. "size" goes in as the room available
  // and comes back as the bytes written, and the string is cut to that.
  static std::string compress(const std::string& raw) {
    std::string out(BrotliEncoderMaxCompressedSize(raw.size()) + 16, '\0');
    std::size_t size = out.size();
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                          reinterpret_cast<const uint8_t*>(raw.data()), &size, reinterpret_cast<uint8_t*>(out.data()));
    out.resize(size);
    return out;
  }

 private:
  // Deques, because push_back leaves their earlier elements in place. In a growing vector short
  // strings would move together with their bytes, and the pointers in files_ would dangle. Moving
  // a whole table keeps the elements too, but a copy would still point into its source.
  std::deque<std::string> keys_, data_;
  std::vector<EmbeddedFile> files_;
};

const std::string kDocument = "<!doctype html><html><head><title>Tesmora</title></head><body></body></html>";
const std::string kScript = "import './core-x.js';\nconsole.log('app');\n";
// The eight-byte PNG signature followed by plain text; serving it does not take a valid image.
const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + "rest-of-png";
// Starts like a PNG on purpose: an .svg is never judged by its content.
const std::string kLogo = std::string("\x89PNG\r\n\x1A\n", 8) + "<svg/>";

PageTable sample_table() {
  PageTable table;
  table.add("/index.html", kDocument);
  table.add("/assets/App-DFnJnao7.js", kScript);
  table.add("/assets/index-Cf6JN89W.css", "body{margin:0}");
  table.add("/assets/logo-Bz0Qzgjz.svg", kLogo);
  table.add("/favicon.png", kPng);
  table.add("/about.html", "<html>about</html>");
  table.add("/docs/index.html", "<html>docs</html>");
  table.add("/data.json", "{\"a\":1}");
  table.add("/notes", "plain words");
  table.add_stored("/broken.js", "not brotli at all", 40);
  return table;
}

// A missing header and an empty one both read as "", so a comparison with "" also covers absence.
std::string header(const platform::SchemeResponse& response, const std::string& name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return "";
}

// Query and fragment are dropped, "%2E" is decoded, and "//assets/./" comes down to "/assets/".
// "/about" finds about.html and "/docs/" finds docs/index.html, while a path that leads to no
// usable file gets index.html with status 200, not an error.
TEST(PageScheme, ServesByTheLookUpOrder) {
  auto table = sample_table();
  struct Case {
    const char* url;
    std::string body;
    const char* type;
  };
  const std::vector<Case> cases{
      {"tesmora://localhost/", kDocument, "text/html"},
      {"tesmora://localhost", kDocument, "text/html"},
      {"tesmora://localhost/index.html", kDocument, "text/html"},
      {"tesmora://localhost/editor/1f0c", kDocument, "text/html"},  // an unknown screen path
      {"tesmora://localhost/assets/", kDocument, "text/html"},      // a folder ends on the document
      {"tesmora://localhost/assets/App-DFnJnao7.js?t=123#top", kScript, "text/javascript"},
      {"tesmora://localhost/assets/index-Cf6JN89W.css", "body{margin:0}", "text/css"},
      {"tesmora://localhost/favicon%2Epng", kPng, "image/png"},
      {"tesmora://localhost/favicon.png", kPng, "image/png"},
      {"tesmora://localhost/assets/logo-Bz0Qzgjz.svg", kLogo, "image/svg+xml"},
      {"tesmora://localhost/about", "<html>about</html>", "text/html"},
      {"tesmora://localhost/docs/", "<html>docs</html>", "text/html"},
      {"tesmora://localhost//assets/./App-DFnJnao7.js", kScript, "text/javascript"},
      {"tesmora://localhost/data.json", "{\"a\":1}", "application/json"},
      {"tesmora://localhost/notes", "plain words", "application/octet-stream"},
      {"tesmora://localhost/broken.js", kDocument, "text/html"},  // bad data counts as absent
  };
  for (const auto& c : cases) {
    auto response = platform::serve_page_request(c.url, table.files());
    EXPECT_EQ(response.status, 200) << c.url;
    EXPECT_EQ(response.body, c.body) << c.url;
    EXPECT_EQ(response.content_type, c.type) << c.url;
    EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), "tesmora://localhost") << c.url;
  }
}

TEST(PageScheme, DocumentsCarryThePolicyAndNothingElseDoes) {
  auto table = sample_table();
  // "/settings" names no file and ends on index.html, so the policy follows the document that is
  // served, not the url that was asked for.
  auto document = platform::serve_page_request("tesmora://localhost/settings", table.files());
  EXPECT_EQ(header(document, "Content-Security-Policy"), platform::kContentSecurityPolicy);
  auto script = platform::serve_page_request("tesmora://localhost/assets/App-DFnJnao7.js", table.files());
  EXPECT_EQ(header(script, "Content-Security-Policy"), "");
}

// With no index.html to fall back on, the request fails. The text gives the path without its
// leading slash and query: "/editor/x?y=1" becomes "editor/x".
TEST(PageScheme, WithoutTheDocumentAnUnknownPathIsAnError) {
  PageTable table;
  table.add("/favicon.png", kPng);
  auto response = platform::serve_page_request("tesmora://localhost/editor/x?y=1", table.files());
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.content_type, "text/plain");
  EXPECT_EQ(response.body, "asset not found: editor/x");
  EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), "tesmora://localhost");
}

TEST(PageScheme, TheBuiltInPageIsComplete) {
  auto files = platform::page_files();
  // An empty table would let the loop below pass without checking a single file.
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    EXPECT_TRUE(file.name.starts_with("/")) << file.name;
    EXPECT_TRUE(file.brotli) << file.name;
    auto bytes = embedded_contents(file);
    ASSERT_TRUE(bytes) << file.name;
    EXPECT_EQ(bytes->size(), file.raw_size) << file.name;
  }
  auto document = platform::find_page_file(files, "/index.html");
  ASSERT_TRUE(document);
  EXPECT_NE(document->find("<title>Tesmora</title>"), std::string::npos);
}

}  // namespace
}  // namespace tesmora::app
