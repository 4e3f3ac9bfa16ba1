#pragma once

// The database pools the application state owns, and the rule that turns a
// library id (and a guide id) into the pool a command works on.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "db/concurrent_map.h"
#include "db/fifo_mutex.h"
#include "db/pool.h"
#include "util/result.h"

namespace tesmora::db {

inline constexpr std::string_view kLocalLibraryId = "local";
inline constexpr std::string_view kLibraryPoolNotFound = "Library pool not found for ID: ";
inline constexpr std::string_view kNotOpenForEditing =
    "This shared guide is not open for editing on this machine. Open it in the editor first.";

// "<library id>:<guide id>", nothing trimmed or changed: keys a shared
// guide's working-copy pool and its edit-lock mutex.
std::string guide_key(std::string_view library_id, std::string_view guide_id);

class PoolRegistry {
 public:
  PoolRegistry() = default;
  explicit PoolRegistry(Pool local) : local_pool_(std::move(local)) {}
  PoolRegistry(const PoolRegistry&) = delete;
  PoolRegistry& operator=(const PoolRegistry&) = delete;

  // Set once at start-up, before anything else uses the registry.
  void set_local_pool(Pool pool) { local_pool_ = std::move(pool); }
  const Pool& local_pool() const { return local_pool_; }

  // Library id -> that team library's cache pool.
  ConcurrentMap<Pool>& library_pools() { return library_pools_; }
  const ConcurrentMap<Pool>& library_pools() const { return library_pools_; }
  // guide_key -> that shared guide's working-copy pool.
  ConcurrentMap<Pool>& working_pools() { return working_pools_; }
  const ConcurrentMap<Pool>& working_pools() const { return working_pools_; }
  // guide_key -> the mutex that serialises that guide's edit-lock work.
  ConcurrentMap<std::shared_ptr<FifoMutex>>& edit_locks() { return edit_locks_; }

  // No id, or exactly "local": the local pool; otherwise that team library's
  // cache pool, or "Library pool not found for ID: <id>".
  Result<Pool> resolve_library_pool(const std::optional<std::string>& library_id) const;
  // A team-library guide with a working copy on this machine gets the
  // working copy's pool; everything else resolve_library_pool.
  Result<Pool> resolve_guide_pool(const std::optional<std::string>& library_id,
                                  const std::optional<std::string>& guide_id) const;

  // The pool that changes of a guide go to: a shared guide's working copy,
  // which only exists while this machine holds its edit lock (a change
  // written to the cache would be lost at the next sync); for the local
  // library the local pool.
  Result<Pool> resolve_edit_pool(const std::optional<std::string>& library_id, std::string_view guide_id) const;

  // Takes the guide's working-copy pool out of the map and closes it,
  // waiting for its connections; nothing when there is none.
  void close_working_pool(std::string_view library_id, std::string_view guide_id);

  // The guide's mutex, made on first use and kept for the life of the process.
  std::shared_ptr<FifoMutex> edit_lock_mutex(std::string_view library_id, std::string_view guide_id);

 private:
  Pool local_pool_;
  ConcurrentMap<Pool> library_pools_;
  ConcurrentMap<Pool> working_pools_;
  ConcurrentMap<std::shared_ptr<FifoMutex>> edit_locks_;
};

}  // namespace tesmora::db
