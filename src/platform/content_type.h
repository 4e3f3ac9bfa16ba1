#pragma once

// Content types of the files the page schemes serve.

#include <optional>
#include <string>
#include <string_view>

namespace tesmora::platform {

// The type recognised from the first bytes (PNG, JPEG, GIF, WebP, icons,
// fonts, PDF, WebAssembly, HTML documents), or nullopt for anything else,
// plain text included.
std::optional<std::string> sniff_content_type(std::string_view bytes);

// The page scheme's rule: the content decides when it is recognisable,
// except for ".svg" paths; otherwise the requested path's extension; a path
// without "." is "application/octet-stream", an unknown extension "text/html".
std::string page_content_type(std::string_view path, std::string_view bytes);

// The asset scheme's rule: the content, else the extension, else
// "application/octet-stream".
std::string asset_content_type(std::string_view path, std::string_view first_bytes);

}  // namespace tesmora::platform
