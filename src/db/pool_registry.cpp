/*
 * Picks the pool for a library id and guide id, looking in the working copies first where a guide
 * is given and then in the library caches, with the local pool for local work. Results are handles
 * on shared pools, so one obtained earlier stops giving out connections once its pool is closed.
 */
#include "db/pool_registry.h"

namespace tesmora::db {

std::string guide_key(std::string_view library_id, std::string_view guide_id) {
  std::string key;
  key.reserve(library_id.size() + 1 + guide_id.size());
  key.append(library_id).append(":").append(guide_id);
  return key;
}

Result<Pool> PoolRegistry::resolve_library_pool(const std::optional<std::string>& library_id) const {
  if (!library_id || *library_id == kLocalLibraryId) return local_pool_;
  if (auto pool = library_pools_.get(*library_id)) return *pool;
  return err(std::string(kLibraryPoolNotFound) + *library_id);
}

Result<Pool> PoolRegistry::resolve_guide_pool(const std::optional<std::string>& library_id,
                                              const std::optional<std::string>& guide_id) const {
  if (library_id && guide_id && *library_id != kLocalLibraryId) {
    if (auto pool = working_pools_.get(guide_key(*library_id, *guide_id))) return *pool;
  }
  return resolve_library_pool(library_id);
}

// Unlike resolve_guide_pool, this never falls back to the library's cache: without a working copy
// the caller gets an error.
Result<Pool> PoolRegistry::resolve_edit_pool(const std::optional<std::string>& library_id,
                                             std::string_view guide_id) const {
  if (!library_id || *library_id == kLocalLibraryId) return local_pool_;
  if (auto pool = working_pools_.get(guide_key(*library_id, guide_id))) return *pool;
  // An unknown library keeps its own error.
  TRY(resolve_library_pool(library_id));
  return err(std::string(kNotOpenForEditing));
}

void PoolRegistry::close_working_pool(std::string_view library_id, std::string_view guide_id) {
  // Out of the map before the close, which may wait for leases, so lookups meanwhile do not find a
  // closing pool.
  if (auto pool = working_pools_.remove(guide_key(library_id, guide_id))) pool->close();
}

std::shared_ptr<FifoMutex> PoolRegistry::edit_lock_mutex(std::string_view library_id, std::string_view guide_id) {
  return edit_locks_.get_or_insert(guide_key(library_id, guide_id), [] { return std::make_shared<FifoMutex>(); });
}

}  // namespace tesmora::db
