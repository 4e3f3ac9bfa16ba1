/*
 * Reads and changes this machine's team-library settings: the display name, the notification
 * switches and the list of libraries. The settings live in the local pool, the host name and
 * machine id come from the identity service, and the shared state holds a second copy of the
 * display name. Commands read their arguments first, then fetch the state, and a failed TRY ends
 * them with its error. Changing the name is the one step with wider effects, as it also rewrites
 * authorship in the guide databases.
 */
#include "commands/collaboration.h"

#include "collaboration/folder_retry.h"
#include "collaboration/lifecycle.h"
#include "commands/guide_frame.h"
#include "core/identity.h"
#include "core/library_registry.h"
#include "core/library_roots.h"
#include "core/state.h"
#include "db/models/text_check.h"
#include "db/models/text_limits.h"
#include "db/settings.h"
#include "util/text.h"

namespace tesmora::commands {
namespace {

// On when absent or exactly "true".
Result<bool> notify_switch(const db::Pool& pool, std::string_view key) {
  // A failed read is passed on instead of counting as on. Any other stored text, such as "True" or
  // "1", switches the notice off.
  auto stored = TRY(db::read_setting(pool, key));
  return !stored || *stored == "true";
}

// The authorship of this machine's guides takes the new name; each row
// changed counts as a new version. Failures are dropped: each statement
// stands alone.
void rename_authorship(const db::Pool& pool, const std::string& name, const std::string& machine_id) {
  // One connection serves both updates. A guide this machine both created and changed last matches
  // both, so its collaboration_version rises by two, for example from 4 to 6.
  auto lease = pool.acquire();
  if (!lease.ok()) return;
  db::Connection& conn = **lease;
  // Guides without an author name are left out here, so the rename does not give them one.
  if (auto a = conn.prepare("UPDATE projects SET author_name = ?, last_author = ?, collaboration_version = "
                            "collaboration_version + 1 WHERE author_machine_id = ? AND author_name IS NOT NULL");
      a.ok()) {
    (void)a.value().bind(1, name);
    (void)a.value().bind(2, name);
    (void)a.value().bind(3, machine_id);
    (void)a.value().step();
  }
  // Matches by who changed the guide last, so guides created on another machine are reached too;
  // their author_name stays as it is.
  if (auto b = conn.prepare("UPDATE projects SET last_author = ?, collaboration_version = collaboration_version + 1 "
                            "WHERE last_machine_id = ?");
      b.ok()) {
    (void)b.value().bind(1, name);
    (void)b.value().bind(2, machine_id);
    (void)b.value().step();
  }
}

}  // namespace

Result<core::Json> get_collaboration_settings(core::Call& call) {
  auto state = TRY(call.state());
  const db::Pool& pool = state->pools.local_pool();
  const auto& identity = *call.app().services().identity;
  auto libraries = TRY(collaboration::read_library_list(pool));
  auto stored_name = TRY(db::read_setting(pool, core::kDisplayNameKey));
  const bool shared = TRY(notify_switch(pool, "collaboration_notify_shared"));
  const bool updated = TRY(notify_switch(pool, "collaboration_notify_updated"));
  const bool deleted = TRY(notify_switch(pool, "collaboration_notify_deleted"));
  // Read once because it serves twice: as the fallback for display_name and as
  // initial_display_name.
  const std::string host = core::get_host_name(identity);

  core::Json list = core::Json::array();
  for (const auto& library : libraries) list.push_back(collaboration::collaborative_library_to_json(library));
  core::Json out = core::Json::object();
  out["libraries"] = std::move(list);
  out["display_name"] = stored_name ? *stored_name : host;
  out["initial_display_name"] = host;
  out["notify_shared"] = shared;
  out["notify_updated"] = updated;
  out["notify_deleted"] = deleted;
  out["machine_id"] = core::get_machine_id(identity);
  return out;
}

Result<core::Json> set_collaboration_display_name(core::Call& call) {
  const std::string sent = TRY(call.string("name"));
  auto state = TRY(call.state());
  const auto& identity = *call.app().services().identity;
  const std::string_view trimmed = trim_unicode_whitespace(sent);
  // "  Ana  " becomes "Ana", and "   " becomes the host name. The length limit is checked after
  // this choice, so it covers the host name too.
  const std::string name = trimmed.empty() ? core::get_host_name(identity) : std::string(trimmed);
  TRY(db::models::check_text_limit(name, db::models::kMaxPersonNameChars, "The display name"));

  // The setting is written before the other places that hold the name; if this fails, neither the
  // in-memory copy nor any guide has changed.
  TRY(db::write_setting(state->pools.local_pool(), core::kDisplayNameKey, name));
  // A lock that cannot be taken is passed over, since the name is already stored by now.
  if (auto current = lock_state(state->current_display_name); current.ok()) **current = name;
  const std::string machine_id = core::get_machine_id(identity);
  rename_authorship(state->pools.local_pool(), name, machine_id);
  // A snapshot of the open caches: no map lock is held while they change.
  for (const std::string& id : state->pools.library_pools().keys()) {
    // The cache is looked up again by its key, and one that is gone since the snapshot is skipped.
    if (auto pool = state->pools.library_pools().get(id)) rename_authorship(*pool, name, machine_id);
  }
  return name;
}

Result<core::Json> add_collaboration_library(core::Call& call) {
  const std::string name = TRY(call.string("name"));
  const std::string path = TRY(call.string("path"));
  auto state = TRY(call.state());
  // The namespace is needed: this command has the same name as the function it calls.
  auto library = TRY(collaboration::add_collaboration_library(call.app(), *state, name, path));
  return collaboration::collaborative_library_to_json(library);
}

Result<core::Json> remove_collaboration_library(core::Call& call) {
  const std::string id = TRY(call.string("id"));
  auto state = TRY(call.state());
  TRY(collaboration::remove_collaboration_library(call.app(), *state, id));
  return nullptr;
}

Result<core::Json> check_team_library_folder(core::Call& call) {
  const std::string id = TRY(call.string("libraryId"));
  auto state = TRY(call.state());
  const std::string path = TRY(core::find_collaborative_library(state->pools.local_pool(), id));
  core::Json out = core::Json::object();
  out["path"] = core::path_to_text(path);
  // Tells whether the library's metadata can be read, so an unreachable folder answers false here,
  // while a failed lookup of the id is an error.
  out["exists"] = collaboration::metadata_readable(path);
  return out;
}

}  // namespace tesmora::commands
