/*
 * Answers who is editing from the system identity and the local settings, and resolves a library
 * id to its folder. The system's host name is asked for only when no display name is stored.
 */
#include "core/editing_identity.h"

#include "core/identity.h"
#include "core/library_roots.h"
#include "db/settings.h"

namespace tesmora::core {

std::string editing_machine_id(App& app) { return get_machine_id(*app.services().identity); }

Result<std::string> editing_author(App& app, AppState& state) {
  // A failed read is returned as an error; it does not fall back to the host name.
  auto stored = TRY(db::read_setting(state.pools.local_pool(), kDisplayNameKey));
  if (stored) return std::move(*stored);
  return get_host_name(*app.services().identity);
}

std::optional<std::filesystem::path> team_folder_of(AppState& state, const std::optional<std::string>& library_id) {
  if (!library_id) return std::nullopt;
  auto folder = find_collaborative_library(state.pools.local_pool(), *library_id);
  if (!folder.ok()) return std::nullopt;
  return std::filesystem::path(folder.value());
}

}  // namespace tesmora::core
