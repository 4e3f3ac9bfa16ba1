#include "platform/asset_scheme.h"

#include <algorithm>
#include <iterator>
#include <system_error>

#include "util/percent_encoding.h"
#include "util/picture_caps.h"

namespace tesmora::platform {
namespace fs = std::filesystem;
namespace {

// The decoded path of "asset://host/<encoded path>".
std::string asset_path(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  if (auto scheme_end = url.find("://"); scheme_end != std::string_view::npos) {
    url.remove_prefix(scheme_end + 3);
    auto slash = url.find('/');
    url = slash == std::string_view::npos ? std::string_view() : url.substr(slash + 1);
  }
  return percent_decode(url);
}

bool is_within(const fs::path& path, const fs::path& root) {
  auto [root_end, path_it] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  if (root_end == root.end()) return true;
  // A root given with a trailing separator ends in an empty component.
  return std::next(root_end) == root.end() && root_end->empty();
}

// Whether the path lies under a root, compared with the root as given and,
// unless only the resolved form counts, with the root's links resolved.
bool within_any(const fs::path& path, const std::vector<fs::path>& roots, bool resolved_only) {
  for (const auto& root : roots) {
    if (root.empty() || !root.is_absolute()) continue;
    if (!resolved_only && is_within(path, root.lexically_normal())) return true;
    std::error_code ec;
    fs::path real = fs::weakly_canonical(root, ec);
    if (!ec && is_within(path, real)) return true;
  }
  return false;
}

}  // namespace

std::string asset_url(std::string_view absolute_path) {
  return std::string(kAssetOrigin) + "/" + percent_encode_component(absolute_path);
}

AssetLookup resolve_asset_request(std::string_view url, const std::vector<fs::path>& roots) {
  std::string text = asset_path(url);
  if (text.find('\0') != std::string::npos) return {403, {}};
  fs::path requested(text);
  if (!requested.is_absolute()) return {403, {}};
  fs::path normal = requested.lexically_normal();
  if (!within_any(normal, roots, false)) return {403, {}};

  std::error_code ec;
  if (!fs::is_regular_file(normal, ec)) return {404, {}};
  fs::path real = fs::canonical(normal, ec);
  if (ec) return {404, {}};
  if (!within_any(real, roots, true)) return {403, {}};
  // A file larger than any picture this program decodes (a teammate's, an
  // archive's) is not served: the page shows the picture as missing.
  if (!picture_file_within_caps(real)) return {404, {}};
  return {200, real};
}

void AssetRoots::set(std::vector<fs::path> roots) {
  std::lock_guard lock(mutex_);
  roots_ = std::move(roots);
}

std::vector<fs::path> AssetRoots::get() const {
  std::lock_guard lock(mutex_);
  return roots_;
}

}  // namespace tesmora::platform
