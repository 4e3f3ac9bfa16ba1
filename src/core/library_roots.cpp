/*
 * Maps a library id to its folder. The registered list is read on each lookup, and a failed read
 * or an unknown id reaches the caller as an error through TRY.
 */
#include "core/library_roots.h"

#include <fmt/format.h>

#include "core/library_registry.h"
#include "core/state.h"
#include "db/storage_layout.h"
#include "util/text.h"

namespace tesmora::core {

Result<std::string> find_collaborative_library(const db::Pool& local_pool, std::string_view library_id) {
  for (const auto& library : TRY(collaboration::read_library_list(local_pool))) {
    if (library.id == library_id) return library.path;
  }
  return err(fmt::format("Library not found: {}", library_id));
}

Result<std::filesystem::path> storage_root_for_library(App& app, const std::optional<std::string>& library_id,
                                                       AppState& state) {
  // Settled before any lookup, so the local library does not depend on the registered list.
  if (!library_id || *library_id == "local") return db::storage_dir(*app.services().folders);
  return std::filesystem::path(TRY(find_collaborative_library(state.pools.local_pool(), *library_id)));
}

std::string path_to_text(const std::filesystem::path& path) { return to_utf8(to_u32(path.native())); }

}  // namespace tesmora::core
