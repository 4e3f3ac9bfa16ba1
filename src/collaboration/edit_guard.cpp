/*
 * Maps a library id to the team folder that guards its edits; TRY returns a failed lookup as an
 * error, so it cannot be mistaken for the empty result.
 */
#include "collaboration/edit_guard.h"

#include "core/library_roots.h"
#include "db/pool_registry.h"

namespace tesmora::collaboration {

Result<std::optional<std::filesystem::path>> edit_guard_library(const db::Pool& local_pool,
                                                                const std::optional<std::string>& library_id) {
  if (!library_id || *library_id == db::kLocalLibraryId) return std::optional<std::filesystem::path>();
  return std::optional<std::filesystem::path>(TRY(core::find_collaborative_library(local_pool, *library_id)));
}

}  // namespace tesmora::collaboration
