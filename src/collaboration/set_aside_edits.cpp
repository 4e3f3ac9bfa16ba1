/*
 * Reports edits that were kept aside and turns the newest kept copy of a guide back into a guide
 * of the local library. A restore holds the guide's edit mutex from the search for the copy until
 * it returns. It reads the rows out of the copy, gives them new ids, copies the screenshots and
 * then inserts the rows. The kept copy is removed only after the insert, so a failure before that
 * leaves it in place for another try.
 */
#include "collaboration/set_aside_edits.h"

#include <sys/stat.h>

#include <mutex>
#include <system_error>

#include "collaboration/folder_retry.h"
#include "collaboration/guide_rows.h"
#include "collaboration/path_match.h"
#include "collaboration/project_file.h"
#include "collaboration/working_copy.h"
#include "core/library_roots.h"
#include "core/state.h"
#include "db/pool_open.h"
#include "db/queries/project_queries.h"
#include "db/storage_layout.h"
#include "util/id.h"

namespace tesmora::collaboration {
namespace {

namespace fs = std::filesystem;

// The newest "<working file>.outdated-…" beside the working file.
std::optional<fs::path> newest_kept_copy(const fs::path& working_file) {
  const std::string prefix = working_file.filename().string() + ".outdated-";
  std::optional<fs::path> best;
  struct timespec best_time {};
  std::error_code ec;
  fs::directory_iterator it(working_file.parent_path(), ec);
  // A folder that can't be opened or read further ends the loop without an error, and the best
  // copy found so far is the answer.
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // A "-journal" file shares the prefix of the database it belongs to, but is no copy by itself.
    if (!name.starts_with(prefix) || name.ends_with("-journal")) continue;
    struct stat st {};
    // lstat does not follow links, so a link bearing a matching name is passed over like a folder.
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // Age is the file's modification time down to the nanosecond, not the seconds in its name. On
    // a full tie the greater name wins: ".outdated-100-2" beats ".outdated-100".
    const bool newer = !best || st.st_mtim.tv_sec > best_time.tv_sec ||
                       (st.st_mtim.tv_sec == best_time.tv_sec && st.st_mtim.tv_nsec > best_time.tv_nsec) ||
                       (st.st_mtim.tv_sec == best_time.tv_sec && st.st_mtim.tv_nsec == best_time.tv_nsec &&
                        name > best->filename().string());
    if (newer) {
      best = it->path();
      best_time = st.st_mtim;
    }
  }
  return best;
}

}  // namespace

void tell_edits_set_aside(core::App& app, const std::string& library_id, const std::string& guide_id,
                          const db::Pool& cache, const std::string& message, const std::optional<std::string>& title,
                          bool restorable) {
  std::string shown = title.value_or("");
  // A given title is used even when empty; if the cache has no such guide or can't be read, the
  // event goes out with an empty title.
  if (!title) {
    if (auto guide = db::load_project(cache, guide_id); guide.ok() && guide.value()) shown = guide.value()->title;
  }
  (void)app.emit(kEditsSetAsideEvent, platform::Json{{"libraryId", library_id},
                                                     {"projectId", guide_id},
                                                     {"title", shown},
                                                     {"message", message},
                                                     {"restorable", restorable}});
}

Result<db::models::Project> restore_set_aside_edits(core::App& app, core::AppState& state,
                                                    const std::string& library_id, const std::string& guide_id) {
  // Checked before the id becomes part of any path.
  TRY(check_identifier(guide_id));
  TRY(core::ensure_capture_idle(state));
  const fs::path team = TRY(core::find_collaborative_library(state.pools.local_pool(), library_id));
  auto mutex = state.pools.edit_lock_mutex(library_id, guide_id);
  std::unique_lock hold(*mutex);
  const fs::path working = TRY(db::working_db_path(*app.services().folders, team.string(), guide_id));
  const auto kept = newest_kept_copy(working);
  if (!kept) return err(std::string(kNoSetAsideEdits));
  ProjectExportData data = TRY(read_working_copy(*kept, guide_id));

  // A guide of its own: new ids, so it never meets the shared one.
  const std::string new_id = new_uuid_v4();
  give_guide_new_id(data, new_id, [](const std::string&) { return new_uuid_v4(); });
  db::models::Project& guide = data.project;
  guide.title += kMyEditsSuffix;

  // The screenshots are the team folder's (the copy holds rows only); links
  // and other non-files are not taken. A team folder out of reach leaves
  // the guide without them rather than the edits unreachable.
  const fs::path storage = TRY(db::storage_dir(*app.services().folders));
  const fs::path images_from = projects_dir(team) / guide_id / "images";
  const fs::path folder = projects_dir(storage) / new_id;
  if (is_real_dir(images_from)) {
    // A partly copied folder is removed again, and no row has been written yet.
    if (auto copied = copy_dir_recursive(images_from, folder / "images", fits_in_a_guide_folder); !copied) {
      (void)remove_dir_with_retry(folder);
      return copied.release_error();
    }
  }
  const db::Pool& local = state.pools.local_pool();
  // The rows go in after the images, so a failed insert has only the new folder to undo.
  if (auto inserted = insert_moved_guide(local, guide, data.steps); !inserted) {
    (void)remove_dir_with_retry(folder);
    return inserted.release_error();
  }
  (void)db::remove_database_files(*kept);
  (void)app.emit("projects_changed", nullptr);
  // Read back so that the caller gets the guide as the database stored it.
  auto stored = TRY(db::load_project(local, new_id));
  if (!stored) return err(std::string(db::kProjectNotFound));
  return *stored;
}

}  // namespace tesmora::collaboration
