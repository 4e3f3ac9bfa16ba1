#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/folder_watcher.h"

namespace tesmora::platform::testing {

// Watches nothing by itself: a test delivers notifications with fire(), or
// makes the next watch fail.
class ManualFolderWatcher final : public FolderWatcher {
 public:
  Result<std::unique_ptr<FolderWatch>> watch(const std::filesystem::path& folder,
                                             std::function<void(const FolderEvent&)> on_event) override;

  // Delivers the notification to every live watch of `folder`; false when
  // there is none.
  bool fire(const std::filesystem::path& folder, const FolderEvent& event);
  // The next watch() of any folder fails with this text.
  void fail_next(std::string error);
  std::size_t live_watches();

 private:
  struct Entry {
    std::filesystem::path folder;
    std::function<void(const FolderEvent&)> on_event;
  };
  class Watch;
  std::mutex mutex_;
  std::map<int, Entry> watches_;
  int next_ = 0;
  std::optional<std::string> fail_;
};

}  // namespace tesmora::platform::testing
