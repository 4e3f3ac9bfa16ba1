#pragma once

// What a file is on disk as stat(2) tells it without reading it: device,
// inode, size, and the times of its last change. Any write or rename gives
// another identity (the change time cannot be set back), so a value read
// from a file can be kept for as long as the file's identity stays.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace tesmora {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t modified_ns = 0;
  int64_t changed_ns = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the entry itself (links not followed); none when it
// cannot be stat'ed.
std::optional<FileIdentity> file_identity(const std::filesystem::path& path);

// True while the file changed less than a second ago. File times have the
// kernel's coarse clock (a few milliseconds), and a freed inode number is
// given out again, so two writes close together can leave equal
// identities: only files that have stood still for a while are trusted.
bool changed_lately(const FileIdentity& identity);

// Values read from files, each kept with the identity it was read at. Past
// `capacity` entries it starts again empty.
template <typename T>
class FileValueCache {
 public:
  explicit FileValueCache(std::size_t capacity) : capacity_(capacity) {}

  std::optional<T> get(const std::filesystem::path& path, const FileIdentity& identity) const {
    if (changed_lately(identity)) return std::nullopt;
    std::lock_guard hold(mutex_);
    auto it = values_.find(path.native());
    if (it == values_.end() || !(it->second.first == identity)) return std::nullopt;
    return it->second.second;
  }

  void put(const std::filesystem::path& path, const FileIdentity& identity, T value) {
    if (changed_lately(identity)) return;
    std::lock_guard hold(mutex_);
    if (values_.size() >= capacity_ && !values_.contains(path.native())) values_.clear();
    values_.insert_or_assign(path.native(), std::make_pair(identity, std::move(value)));
  }

 private:
  std::size_t capacity_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::pair<FileIdentity, T>> values_;
};

}  // namespace tesmora
