/*
 * Keeps a table of callbacks by id and calls them when a test fires an event. Each watch() adds an
 * entry and returns a handle whose destruction removes it, so the handle's lifetime decides who is
 * notified. Handles refer back to the watcher, which must outlive them.
 */
#include "platform/testing/manual_folder_watcher.h"

#include <vector>

namespace tesmora::platform::testing {

class ManualFolderWatcher::Watch final : public FolderWatch {
 public:
  Watch(ManualFolderWatcher& owner, int id) : owner_(owner), id_(id) {}
  ~Watch() override {
    std::lock_guard lock(owner_.mutex_);
    owner_.watches_.erase(id_);
  }

 private:
  ManualFolderWatcher& owner_;
  int id_;
};

Result<std::unique_ptr<FolderWatch>> ManualFolderWatcher::watch(const std::filesystem::path& folder,
                                                                std::function<void(const FolderEvent&)> on_event) {
  std::lock_guard lock(mutex_);
  if (fail_) {
    std::string error = std::move(*fail_);
    // A moved-from optional still holds a value, so without this reset later watches would fail
    // too.
    fail_.reset();
    return err(std::move(error));
  }
  const int id = next_++;
  watches_[id] = {folder, std::move(on_event)};
  return std::unique_ptr<FolderWatch>(std::make_unique<Watch>(*this, id));
}

bool ManualFolderWatcher::fire(const std::filesystem::path& folder, const FolderEvent& event) {
  std::vector<std::function<void(const FolderEvent&)>> targets;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, entry] : watches_) {
      // Paths are compared as written: "a/b" does not match "a/./b".
      if (entry.folder == folder) targets.push_back(entry.on_event);
    }
  }
  // Callbacks run on copies after unlocking, so they can add or drop watches without deadlocking.
  for (const auto& target : targets) target(event);
  return !targets.empty();
}

void ManualFolderWatcher::fail_next(std::string error) {
  std::lock_guard lock(mutex_);
  fail_ = std::move(error);
}

std::size_t ManualFolderWatcher::live_watches() {
  std::lock_guard lock(mutex_);
  return watches_.size();
}

}  // namespace tesmora::platform::testing
