#pragma once

// A map that any thread may use at once: keys spread over shards, each with
// a reader-writer lock held only for one lookup or change, never across a wait.

#include <array>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tesmora::db {

template <typename Value>
class ConcurrentMap {
 public:
  std::optional<Value> get(std::string_view key) const {
    const Shard& shard = shard_for(key);
    std::shared_lock lock(shard.mutex);
    auto it = shard.map.find(key);
    if (it == shard.map.end()) return std::nullopt;
    return it->second;
  }

  bool contains(std::string_view key) const { return get(key).has_value(); }

  // Stores the value under the key, replacing any earlier one.
  void insert(std::string_view key, Value value) {
    Shard& shard = shard_for(key);
    std::unique_lock lock(shard.mutex);
    shard.map.insert_or_assign(std::string(key), std::move(value));
  }

  // The value under the key, made by `make` when there is none; atomic per key.
  template <typename Make>
  Value get_or_insert(std::string_view key, Make&& make) {
    Shard& shard = shard_for(key);
    std::unique_lock lock(shard.mutex);
    auto it = shard.map.find(key);
    if (it == shard.map.end()) it = shard.map.emplace(std::string(key), make()).first;
    return it->second;
  }

  // Removes the entry and gives its value back.
  std::optional<Value> remove(std::string_view key) {
    Shard& shard = shard_for(key);
    std::unique_lock lock(shard.mutex);
    auto it = shard.map.find(key);
    if (it == shard.map.end()) return std::nullopt;
    Value value = std::move(it->second);
    shard.map.erase(it);
    return value;
  }

  // The keys at this moment, shard by shard.
  std::vector<std::string> keys() const {
    std::vector<std::string> out;
    for (const Shard& shard : shards_) {
      std::shared_lock lock(shard.mutex);
      for (const auto& entry : shard.map) out.push_back(entry.first);
    }
    return out;
  }

  std::size_t size() const {
    std::size_t n = 0;
    for (const Shard& shard : shards_) {
      std::shared_lock lock(shard.mutex);
      n += shard.map.size();
    }
    return n;
  }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  struct Shard {
    mutable std::shared_mutex mutex;
    std::unordered_map<std::string, Value, Hash, std::equal_to<>> map;
  };
  static constexpr std::size_t kShards = 16;

  Shard& shard_for(std::string_view key) { return shards_[Hash{}(key) % kShards]; }
  const Shard& shard_for(std::string_view key) const { return shards_[Hash{}(key) % kShards]; }

  std::array<Shard, kShards> shards_;
};

}  // namespace tesmora::db
