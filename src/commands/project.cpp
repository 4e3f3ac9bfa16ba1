#include "commands/project.h"

#include <mutex>
#include <system_error>

#include "commands/answer_versions.h"
#include "commands/guide_frame.h"
#include "core/library_roots.h"
#include "core/state.h"
#include "core/team_folder_services.h"
#include "db/guide_removal.h"
#include "db/models/text_check.h"
#include "db/models/text_limits.h"
#include "db/queries/project_edits.h"
#include "db/queries/project_lock.h"
#include "db/queries/project_queries.h"
#include "db/storage_layout.h"
#include "util/id.h"
#include "util/step_hook.h"
#include "util/text.h"

namespace tesmora::commands {
namespace {

namespace fs = std::filesystem;
using db::Project;

bool names_team_library(const std::optional<std::string>& library_id) {
  return library_id && *library_id != db::kLocalLibraryId;
}

// The lock a team library's list shows for one guide: another machine's lock
// in force, or a releasing lock until it expires or this machine has caught
// up with the version it announced. Never this machine's own lock.
std::optional<core::TeamFolderLock> shown_lock(const core::TeamFolderServices& services,
                                               const core::TeamFolderLockView& view, const fs::path& folder,
                                               const db::Pool& pool, const std::string& guide_id,
                                               const std::string& machine_id, Timestamp now) {
  if (view.current) {
    if (auto lock = view.current(guide_id, machine_id, now)) return lock;
  }
  auto lock = view.own ? view.own(guide_id, now) : std::nullopt;
  if (!lock) return std::nullopt;
  if (lock->releasing) {
    auto latest = services.latest_collaboration_version ? services.latest_collaboration_version(folder, pool, guide_id)
                                                        : std::nullopt;
    const bool caught_up = lock->content_version && latest && *latest >= *lock->content_version;
    if (now < lock->expires_at && !caught_up) return lock;
    return std::nullopt;
  }
  if (lock->machine_id == machine_id || !(now < lock->expires_at)) return std::nullopt;
  return lock;
}

void show_team_locks(core::App& app, core::AppState& state, const fs::path& folder, const db::Pool& pool,
                     std::vector<Project>& projects) {
  // The same lock as the synchronisation of team folders, so the sweep and
  // the reading of lock files never overlap it.
  std::unique_lock hold(state.library_refresh_lock);
  const auto& services = state.team_folder_services;
  const std::string machine_id = core::editing_machine_id(app);
  if (services.sweep_release_locks) services.sweep_release_locks(folder, pool, machine_id, *app.services().clock);
  const Timestamp now = app.services().clock->now();
  const core::TeamFolderLockView view = services.lock_view ? services.lock_view(folder) : core::TeamFolderLockView{};
  for (Project& project : projects) {
    auto lock = shown_lock(services, view, folder, pool, project.id, machine_id, now);
    project.lock_machine_id = lock ? std::optional(lock->machine_id) : std::nullopt;
    project.lock_display_name = lock ? std::optional(lock->display_name) : std::nullopt;
    project.lock_expires_at = lock ? std::optional(lock->expires_at) : std::nullopt;
  }
}

// A shared guide leaves its team library: this machine's working copy is
// closed and published, its lock given up and the copy's file removed.
Status leave_team_library(core::App& app, core::AppState& state, const std::string& library_id, const std::string& id,
                          const db::Pool& pool, const std::string& machine_id) {
  const std::string folder_text = TRY(core::find_collaborative_library(state.pools.local_pool(), library_id));
  const fs::path folder(folder_text);
  TRY(db::check_project_lock(pool, folder, state.team_folder_services.check_lock_file, id, machine_id,
                             *app.services().clock));
  state.pools.close_working_pool(library_id, id);

  const auto& services = state.team_folder_services;
  auto copy = db::working_db_path(*app.services().folders, folder_text, id);
  std::error_code ec;
  const bool has_copy = copy.ok() && fs::exists(copy.value(), ec);
  if (has_copy && services.merge_working_db) (void)services.merge_working_db(*app.services().folders, folder, id, pool);
  if (services.release_own_edit_lock) (void)services.release_own_edit_lock(folder, id, machine_id);
  if (services.forget_own_publish) services.forget_own_publish(*app.services().folders, folder, id);
  // Without the team-library code the copy cannot have been published, so
  // its unpublished edits are kept.
  if (has_copy && services.merge_working_db && fs::exists(copy.value(), ec)) {
    (void)db::remove_file_with_retry(copy.value());
  }
  return {};
}

Status check_guide_texts(std::string_view title, const std::optional<std::string>& description) {
  TRY(db::models::check_text_limit(title, db::models::kMaxGuideTitleChars, "The title"));
  return db::models::check_optional_text_limit(description, db::models::kMaxGuideDescriptionChars, "The description");
}

}  // namespace

Result<core::Json> get_projects(core::Call& call) {
  auto library_id = TRY(call.optional_string("libraryId"));
  auto since = TRY(call.optional_string("sinceVersion"));
  auto state = TRY(call.state());
  auto pool = TRY(state->pools.resolve_library_pool(library_id));
  // A row that cannot be read is left out (get_unreadable_projects names
  // it), so that one bad row never hides every guide.
  std::vector<db::UnreadableGuide> left_out;
  auto projects = TRY(db::list_projects(pool, &left_out));
  if (auto folder = core::team_folder_of(*state, library_id)) {
    show_team_locks(call.app(), *state, *folder, pool, projects);
  }
  // Asked every second for each library shown: the text is written
  // directly instead of through JSON values, and not at all while the
  // page shows this list already.
  std::string text;
  if (since) {
    const std::string version = answer_version("get_projects " + library_id.value_or(""), projects);
    if (*since == version) {
      call.answer_text(unchanged_answer_text(version));
      return nullptr;
    }
    text = changed_answer_head(version, "projects");
  }
  db::models::serialize_projects_compact(projects, text);
  if (since) text += '}';
  call.answer_text(std::move(text));
  return nullptr;
}

Result<core::Json> get_unreadable_projects(core::Call& call) {
  auto library_id = TRY(call.optional_string("libraryId"));
  auto state = TRY(call.state());
  auto pool = TRY(state->pools.resolve_library_pool(library_id));
  std::vector<db::UnreadableGuide> left_out;
  TRY(db::list_projects(pool, &left_out));
  core::Json out = core::Json::array();
  for (const auto& guide : left_out) out.push_back({{"id", guide.id}, {"reason", guide.reason}});
  return out;
}

Result<core::Json> create_project(core::Call& call) {
  auto title = TRY(call.string("title"));
  auto description = TRY(call.optional_string("description"));
  auto library_id = TRY(call.optional_string("libraryId"));
  auto state = TRY(call.state());
  if (trim_unicode_whitespace(title).empty()) return err(std::string(kTitleEmpty));
  TRY(check_guide_texts(title, description));
  auto pool = TRY(state->pools.resolve_library_pool(library_id));
  const std::string author = TRY(core::editing_author(call.app(), *state));
  const std::string machine_id = core::editing_machine_id(call.app());

  Project project;
  project.id = new_uuid_v4();
  project.title = std::move(title);
  project.description = std::move(description);
  project.created_at = project.updated_at = call.app().services().clock->now();
  project.theme_id = "default";
  project.author_name = project.last_author = author;
  project.author_machine_id = project.last_machine_id = machine_id;
  TRY(db::insert_project(pool, project));
  return db::models::project_to_json(project);
}

Result<core::Json> update_project(core::Call& call) {
  auto id = TRY(call.string("id"));
  auto title = TRY(call.string("title"));
  auto description = TRY(call.optional_string("description"));
  auto library_id = TRY(call.optional_string("libraryId"));
  auto state = TRY(call.state());
  TRY(check_identifiers({id}));
  TRY(check_guide_texts(title, description));
  auto edit = TRY(begin_checked_guide_edit(call, *state, library_id, id));
  TRY(db::update_project_row(edit.pool, id, title, description, edit.editor));
  return nullptr;
}

Result<core::Json> delete_project(core::Call& call) {
  auto id = TRY(call.string("id"));
  auto library_id = TRY(call.optional_string("libraryId"));
  auto state = TRY(call.state());
  TRY(check_identifiers({id}));
  auto pool = TRY(state->pools.resolve_library_pool(library_id));
  const std::string machine_id = core::editing_machine_id(call.app());
  if (names_team_library(library_id)) {
    TRY(leave_team_library(call.app(), *state, *library_id, id, pool, machine_id));
  }
  auto root = TRY(core::storage_root_for_library(call.app(), library_id, *state));
  // The folder's rename is the delete: a crash after it leaves the guide
  // gone, its rows then going at the next start, never half a guide.
  auto taken = TRY(db::take_guide_folder_away(root, id));
  reach_step("delete folder taken");
  if (auto deleted = db::delete_project_row(pool, id); !deleted) {
    if (taken) db::give_guide_folder_back(*taken, root, id);
    return deleted.release_error();
  }
  reach_step("delete rows gone");
  if (taken) db::remove_taken_folder(*taken);
  return nullptr;
}

}  // namespace tesmora::commands
