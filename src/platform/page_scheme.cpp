/*
 * Answers page requests from the embedded files. The URL is reduced to a readable path and a
 * normalized key; the key drives the lookup through a list of fall-backs, while the path serves
 * for the content type and the error text. No state is kept between requests.
 */
#include "platform/page_scheme.h"

#include "platform/content_type.h"
#include "util/brotli.h"
#include "util/percent_encoding.h"

namespace tesmora::platform {
namespace {

// The path part of a URL: after "scheme://authority", before "?" or "#".
std::string_view url_path(std::string_view url) {
  // Cutting here first keeps a "://" or "/" inside the query from being taken for part of the
  // origin.
  url = url.substr(0, url.find_first_of("?#"));
  if (auto scheme_end = url.find("://"); scheme_end != std::string_view::npos) {
    url.remove_prefix(scheme_end + 3);
    auto slash = url.find('/');
    url = slash == std::string_view::npos ? std::string_view() : url.substr(slash);
  }
  return url;
}

// "/" + the path's components, empty and "." components left out.
std::string key_of(std::string_view path) {
  std::string key;
  std::size_t start = 0;
  // "a//./b" becomes "/a/b". A ".." part is kept as plain text, since keys are compared with names
  // and not resolved on a disk.
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    auto part = path.substr(start, end - start);
    if (!part.empty() && part != ".") {
      key += '/';
      key += part;
    }
    start = end + 1;
  }
  return key.empty() ? "/" : key;
}

}  // namespace

std::optional<std::string> find_page_file(std::span<const EmbeddedFile> files, std::string_view key) {
  for (const auto& file : files) {
    if (file.name == key) return embedded_contents(file);
  }
  return std::nullopt;
}

std::pair<std::string, std::string> page_request_key(std::string_view url) {
  std::string_view raw = url_path(url);
  if (raw.ends_with('/')) raw.remove_suffix(1);
  std::string path = percent_decode(raw);
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }
  std::string key = key_of(path);
  return {path, key};
}

SchemeResponse serve_page_request(std::string_view url, std::span<const EmbeddedFile> files) {
  auto [path, key] = page_request_key(url);
  SchemeResponse response;
  response.headers.emplace_back("Access-Control-Allow-Origin", std::string(kPageOrigin));
  // "/guide" tries /guide, /guide.html, /guide/index.html, then /index.html, so the 500 below
  // needs even the last to be absent or unreadable.
  for (const std::string& candidate : {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
    auto bytes = find_page_file(files, candidate);
    if (!bytes) continue;
    response.content_type = page_content_type(path, *bytes);
    // Tests the candidate, not the requested path, so a document reached through a fall-back
    // carries the policy too.
    if (candidate.ends_with(".html")) {
      response.headers.emplace_back("Content-Security-Policy", std::string(kContentSecurityPolicy));
    }
    response.body = std::move(*bytes);
    return response;
  }
  response.status = 500;
  response.content_type = "text/plain";
  response.body = "asset not found: " + path;
  return response;
}

}  // namespace tesmora::platform
