#pragma once

// The asset scheme: local files for the page (step screenshots, template
// images), by "asset://localhost/" + the percent-encoded absolute path.
// Only files under the allowed folders are served: the storage folder, the
// registered team-library folders and the branding folders.

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora::platform {

inline constexpr std::string_view kAssetScheme = "asset";
inline constexpr std::string_view kAssetOrigin = "asset://localhost";

// The URL of a local file, as the page's convertFileSrc forms it.
std::string asset_url(std::string_view absolute_path);

struct AssetLookup {
  int status = 404;            // 200, 403 or 404
  std::filesystem::path file;  // the resolved file when 200
};

// The file an asset URL names (query and fragment ignored): 403 when it lies
// outside every allowed folder (links resolved, so no link leads out), 404
// when it does not exist or is not a regular file.
AssetLookup resolve_asset_request(std::string_view url, const std::vector<std::filesystem::path>& roots);

// The allowed folders, set by the core and read by the shell on any thread.
class AssetRoots {
 public:
  void set(std::vector<std::filesystem::path> roots);
  std::vector<std::filesystem::path> get() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::filesystem::path> roots_;
};

}  // namespace tesmora::platform
