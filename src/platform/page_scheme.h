#pragma once

// The page scheme: the page's files, embedded at build time and
// Brotli-compressed, served to the web view of every window under the
// application's own origin "tesmora://localhost".

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/embedded.h"

namespace tesmora::platform {

inline constexpr std::string_view kPageScheme = "tesmora";
inline constexpr std::string_view kPageOrigin = "tesmora://localhost";

// The policy sent with every document: the page's own scheme, local files
// through the asset scheme, inline styles and data/blob images; nothing else
// (no inline or remote scripts, no remote connections, no frames).
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'none'; "
    "script-src tesmora://localhost; "
    "style-src tesmora://localhost 'unsafe-inline'; "
    "img-src tesmora://localhost asset://localhost data: blob:; "
    "font-src tesmora://localhost; "
    "connect-src tesmora://localhost asset://localhost; "
    "base-uri 'none'; form-action 'none'; frame-src 'none'; object-src 'none'";

struct SchemeResponse {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;  // beside Content-Type
  std::string body;
};

// The decompressed bytes of one embedded page file, or nullopt when the key
// is absent or its data does not decompress.
std::optional<std::string> find_page_file(std::span<const EmbeddedFile> files, std::string_view key);

// The key a request URL names before the fall-backs: query and fragment
// dropped, origin removed, one trailing "/" removed, escapes decoded, empty
// path made "index.html"; returns {path, key}.
std::pair<std::string, std::string> page_request_key(std::string_view url);

// Serves one request: the key, then key + ".html", key + "/index.html" and
// "/index.html"; status 500 with "asset not found: <path>" when none answers.
SchemeResponse serve_page_request(std::string_view url, std::span<const EmbeddedFile> files);

}  // namespace tesmora::platform
