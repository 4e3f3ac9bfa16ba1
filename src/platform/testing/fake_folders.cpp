/*
 * Gives tests folder paths beneath a single root. The cache and state paths go through a helper
 * that creates the directory on every request, while the application data path is only composed,
 * so a caller may receive one that does not exist yet.
 */
#include "platform/testing/fake_folders.h"

#include <system_error>

namespace tesmora::platform::testing {
namespace fs = std::filesystem;
namespace {

Result<fs::path> created(const fs::path& dir) {
  std::error_code ec;
  // An existing directory leaves ec clear, so repeated calls succeed.
  fs::create_directories(dir, ec);
  if (ec) return err(ec.message());
  return dir;
}

}  // namespace

FakeFolders::FakeFolders(fs::path root) : root_(std::move(root)) {}

Result<fs::path> FakeFolders::app_data_dir() const {
  std::lock_guard lock(mutex_);
  if (app_data_error_) return err(*app_data_error_);
  return root_ / "app-data";
}

Result<fs::path> FakeFolders::cache_dir() const { return created(root_ / "cache"); }

Result<fs::path> FakeFolders::state_dir() const { return created(root_ / "state"); }

void FakeFolders::fail_app_data(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  app_data_error_ = std::move(error);
}

}  // namespace tesmora::platform::testing
