#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tesmora::exporter {

// "data:<mime>;base64,<bytes>" of a file (absolute, or relative to `base`),
// the path itself when it begins with "http" (web addresses are linked, not
// embedded), or none for an empty path or a file that cannot be read whole.
// The MIME type comes from the extension; unknown ones count as PNG.
std::optional<std::string> image_data_uri(const std::filesystem::path& base, std::string_view path);

// The data URI of a page template: the path must stay inside the storage
// folder's branding folder (links followed) and the file must really be an image (PNG or JPEG that decodes, or
// an SVG document), so that a preset from elsewhere cannot embed any
// readable file into an export. Never a web address.
std::optional<std::string> template_data_uri(const std::filesystem::path& storage_root, std::string_view path);

struct BrandingImage {
  std::filesystem::path file;
  std::string bytes;
};

// The custom logo's file and its bytes, held to what a page template is held
// to: inside the branding folder (an absolute path only where it leads there)
// and an image that decodes. None for a web address, which exports place
// unchanged.
std::optional<BrandingImage> read_logo(const std::filesystem::path& storage_root, std::string_view url);

// The logo as exports embed it: the web address unchanged, else the data URI
// of read_logo; none when neither applies.
std::optional<std::string> logo_data_uri(const std::filesystem::path& storage_root, std::string_view url);

std::string mime_type_for(const std::filesystem::path& file);

}  // namespace tesmora::exporter
