/*
 * Reads image files and gives them as data URIs, with the MIME type taken from the extension. Step
 * or general images go through a plain read, while templates and logos must first resolve through
 * the branding folder and then prove to be images. Logos may also be web addresses, which pass
 * through as text. Every failure along the way is answered with none, so callers can leave the
 * image out.
 */
#include "exporter/images/data_uri.h"

#include <pugixml.hpp>

#include "db/branding_paths.h"
#include "exporter/file_bytes.h"
#include "images/decode.h"
#include "util/base64.h"
#include "util/text.h"

namespace tesmora::exporter {
namespace {

std::string data_uri(const std::filesystem::path& file, std::string_view bytes) {
  return "data:" + mime_type_for(file) + ";base64," + base64_encode(bytes);
}

// The content decides: it must parse as XML with a root element named svg. A namespace prefix is
// dropped first, so "svg:svg" counts as "svg".
bool is_svg_document(std::string_view bytes) {
  pugi::xml_document doc;
  if (!doc.load_buffer(bytes.data(), bytes.size())) return false;
  std::string_view root = doc.document_element().name();
  auto colon = root.rfind(':');
  return (colon == std::string_view::npos ? root : root.substr(colon + 1)) == "svg";
}

// The extension picks the test: an .svg file is parsed as XML, and anything else has to decode as
// a raster image.
bool is_image(const std::filesystem::path& file, std::string_view bytes) {
  return mime_type_for(file) == "image/svg+xml" ? is_svg_document(bytes) : images::decode_image(bytes).has_value();
}

// A path relative to the storage folder: as given, or an absolute one that
// lies under the folder, written relative to it.
std::optional<std::string> storage_relative(const std::filesystem::path& storage_root, std::string_view url) {
  const std::filesystem::path p{std::string(url)};
  if (!p.is_absolute()) return std::string(url);
  // Compared as text, without touching the disk. With the root /data/store,
  // /data/store/branding/a.png becomes branding/a.png, while /data/other/a.png becomes
  // ../other/a.png and is refused below.
  const std::filesystem::path rel = p.lexically_normal().lexically_relative(storage_root.lexically_normal());
  if (rel.empty() || rel.is_absolute() || *rel.begin() == "..") return std::nullopt;
  return rel.generic_string();
}

}  // namespace

std::string mime_type_for(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  // extension() keeps its dot, which is cut off before comparing: "Logo.JPG" gives "jpg". A name
  // without an extension stays empty and ends as PNG.
  ext = to_lower_ascii(ext.empty() ? ext : ext.substr(1));
  if (ext == "jpeg" || ext == "jpg") return "image/jpeg";
  if (ext == "webp") return "image/webp";
  if (ext == "svg") return "image/svg+xml";
  if (ext == "gif") return "image/gif";
  return "image/png";
}

std::optional<std::string> image_data_uri(const std::filesystem::path& base, std::string_view path) {
  if (path.empty()) return std::nullopt;
  if (path.substr(0, 4) == "http") return std::string(path);
  std::filesystem::path p{std::string(path)};
  std::filesystem::path file = p.is_absolute() ? p : base / p;
  auto bytes = read_file_bytes(file);
  if (!bytes) return std::nullopt;
  return data_uri(file, *bytes);
}

std::optional<std::string> template_data_uri(const std::filesystem::path& storage_root, std::string_view path) {
  auto file = db::resolve_branding_file(storage_root, path);
  if (!file) return std::nullopt;
  auto bytes = read_file_bytes(*file);
  if (!bytes) return std::nullopt;
  // Checked on the bytes already read, so what is tested is exactly what gets embedded.
  if (!is_image(*file, *bytes)) return std::nullopt;
  return data_uri(*file, *bytes);
}

std::optional<BrandingImage> read_logo(const std::filesystem::path& storage_root, std::string_view url) {
  if (url.empty() || url.substr(0, 4) == "http") return std::nullopt;
  auto relative = storage_relative(storage_root, url);
  if (!relative) return std::nullopt;
  auto file = db::resolve_branding_file(storage_root, *relative);
  if (!file) return std::nullopt;
  auto bytes = read_file_bytes(*file);
  if (!bytes || !is_image(*file, *bytes)) return std::nullopt;
  return BrandingImage{std::move(*file), std::move(*bytes)};
}

std::optional<std::string> logo_data_uri(const std::filesystem::path& storage_root, std::string_view url) {
  // Has to come before read_logo, which answers none for a web address and would drop the logo.
  if (url.substr(0, 4) == "http") return std::string(url);
  auto logo = read_logo(storage_root, url);
  if (!logo) return std::nullopt;
  return data_uri(logo->file, logo->bytes);
}

}  // namespace tesmora::exporter
