#include "collaboration/library_cache.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <span>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "collaboration/folder_retry.h"
#include "collaboration/guide_moves.h"
#include "collaboration/guide_rows.h"
#include "collaboration/locks.h"
#include "collaboration/own_publishes.h"
#include "collaboration/path_match.h"
#include "collaboration/project_file.h"
#include "collaboration/publish.h"
#include "collaboration/release_locks.h"
#include "collaboration/set_aside_edits.h"
#include "collaboration/working_copy.h"
#include "core/identity.h"
#include "db/change_watch.h"
#include "db/guide_removal.h"
#include "db/pool_open.h"
#include "db/pool_registry.h"
#include "db/pool_settings.h"
#include "db/queries/project_queries.h"
#include "db/storage_layout.h"
#include "db/transaction.h"
#include "util/file_identity.h"
#include "util/text.h"

namespace tesmora::collaboration {
namespace {

namespace fs = std::filesystem;

void say(std::FILE* stream, const std::string& line) { std::fprintf(stream, "%s\n", line.c_str()); }

bool is_old_database_name(std::string_view name) {
  for (std::string_view end : {".db", "-wal", "-shm", "-journal"}) {
    if (name.ends_with(end)) return true;
  }
  return false;
}

// A "working" folder of an old layout, deleted only when it holds nothing
// but old database files: the team folder is the users' shared folder, and
// anything else in it may be theirs.
void remove_old_working_folder(const fs::path& team_folder) {
  const fs::path working = team_folder / "working";
  if (!entry_exists(working)) return;
  bool only_databases = is_real_dir(working);
  std::error_code ec;
  if (only_databases) {
    for (fs::directory_iterator it(working, ec), end; !ec && it != end; it.increment(ec)) {
      if (!is_plain_file(it->path()) || !is_old_database_name(it->path().filename().string())) {
        only_databases = false;
        break;
      }
    }
    if (ec) only_databases = false;
  }
  if (!only_databases) {
    say(stderr, "Kept " + working.string() + " in the team folder: it holds more than old database files");
    return;
  }
  (void)remove_dir_with_retry(working);
}

void remove_old_database_files(const fs::path& team_folder) {
  std::error_code ec;
  for (fs::directory_iterator it(team_folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = lossy_name(it->path());
    if (name.starts_with("library") && is_old_database_name(name) && is_plain_file(it->path())) {
      fs::remove(it->path(), ec);
      ec.clear();
    }
  }
}

std::vector<std::string> leftover_copy_ids(const fs::path& working_dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(working_dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    if (path.extension() != ".db" || !is_plain_file(path)) continue;
    const std::string stem = path.stem().string();
    // Only the program writes this folder, always under guide ids.
    if (is_valid_utf8(stem) && is_uuid_text(stem)) out.push_back(stem);
  }
  return out;
}

void reconcile_one(core::App& app, core::AppState& state, std::string_view library_id, const fs::path& team_folder,
                   const db::Pool& cache, const fs::path& file, const std::string& id, const std::string& machine_id) {
  auto mutex = state.pools.edit_lock_mutex(library_id, id);
  std::unique_lock hold(*mutex);
  // A copy this run has open is in use, not left over (Linux would let it
  // be deleted under its open pool, and later edits would go nowhere).
  if (state.pools.working_pools().contains(db::guide_key(library_id, id))) return;
  if (!entry_exists(file)) return;
  auto pool = db::Pool::open(db::working_pool_options(file, false));
  if (!pool.ok()) return;
  auto guide = db::load_project(pool.value(), id);
  pool.value().close();
  if (!guide.ok() || !guide.value()) return;

  const auto holder = lock_holder(team_folder, id);
  if (working_copy_published(file, team_folder, id)) {
    (void)db::remove_database_files(file);
  } else if (!holder) {
    say(stdout, "Found working DB for project " + id + " but no active lock exists, deleting stale local copy...");
    discard_working_copy(file, "no edit lock of this machine");
  } else if (*holder != machine_id) {
    say(stdout,
        "Found working DB for project " + id + " but lock is held by someone else, deleting stale local copy...");
    discard_working_copy(file, "the edit lock is held by another machine");
  } else {
    say(stdout, "Found abandoned working DB for project " + id + ", merging back...");
    auto merged = merge_working_db(*app.services().folders, team_folder, id, cache);
    if (!merged.ok() && is_kept_aside_error(merged.error())) {
      tell_edits_set_aside(app, std::string(library_id), id, cache, merged.error());
    }
  }
  std::fflush(stdout);
}

void reconcile_working_copies(core::App& app, core::AppState& state, std::string_view library_id,
                              const fs::path& team_folder, const db::Pool& cache) {
  auto dir = db::working_dir(*app.services().folders, team_folder.string());
  if (!dir.ok() || !is_real_dir(dir.value())) return;
  const std::string machine_id = core::get_machine_id(*app.services().identity);
  for (const std::string& id : leftover_copy_ids(dir.value())) {
    reconcile_one(app, state, library_id, team_folder, cache, dir.value() / (id + ".db"), id, machine_id);
  }
}

Status delete_cached_guide(const db::Pool& cache, const std::string& id) {
  auto lease = TRY(cache.acquire());
  db::Connection& conn = *lease;
  auto tx = TRY(db::Transaction::begin(conn, db::TransactionKind::Immediate));
  for (const char* sql : {"DELETE FROM steps WHERE project_id = ?", "DELETE FROM projects WHERE id = ?"}) {
    auto stmt = TRY(conn.prepare(sql));
    TRY(stmt.bind(1, id));
    TRY(stmt.run());
  }
  return tx.commit();
}

// What the passes over a team folder wrote into its cache: each guide
// folder's project file by the identity it had when read, and the id it
// gave. A pass reads again only files whose identity changed, and only as
// long as nothing but the passes wrote the cache: they write through the
// watch's own connection, whose data version moves with everyone else's
// commits alone.
class SyncMemo : public db::ChangeWatch {
 public:
  using ChangeWatch::ChangeWatch;
  struct Seen {
    FileIdentity file;
    std::string id;
  };
  std::optional<int64_t> written_at;
  std::unordered_map<std::string, Seen> seen;  // by folder name

 protected:
  void forget() override {
    written_at.reset();
    seen.clear();
  }
};

// Guides written per transaction: one commit for many, yet short enough
// that other writers of the cache do not wait long.
constexpr std::size_t kGuidesPerCommit = 100;

struct Pending {
  std::string folder;
  std::optional<FileIdentity> file;
  ProjectExportData data;
};

// Writes the guides in one transaction; when that fails, each in its own,
// so one bad guide keeps none of the others out. The ids written go into
// `kept`, those read unchanged into the memo.
void write_pending(db::Connection& conn, std::vector<Pending>& pending, std::set<std::string>& kept, SyncMemo* memo) {
  if (pending.empty()) return;
  auto remember = [&](const Pending& p) {
    kept.insert(p.data.project.id);
    if (!memo) return;
    if (p.file && !changed_lately(*p.file)) {
      memo->seen.insert_or_assign(p.folder, SyncMemo::Seen{*p.file, p.data.project.id});
    } else {
      memo->seen.erase(p.folder);
    }
  };
  auto in_one_transaction = [&conn](std::span<const Pending> guides) -> Status {
    auto tx = TRY(db::Transaction::begin(conn, db::TransactionKind::Immediate));
    for (const Pending& p : guides) TRY(write_project_export(conn, p.data));
    return tx.commit();
  };
  if (in_one_transaction(pending).ok()) {
    for (const Pending& p : pending) remember(p);
  } else {
    for (const Pending& p : pending) {
      if (auto written = in_one_transaction(std::span(&p, 1)); written.ok()) {
        remember(p);
      } else {
        say(stderr, "Skipping sync for project " + p.data.project.id + ": " + written.error());
      }
    }
  }
  pending.clear();
}

// A guide whose file does not read stays listed (as still arriving, then
// as damaged), so the user learns of it: the cache keeps the row it had,
// and a guide it never held gets a row of its own that names the file,
// until a file that reads arrives or the folder goes.
bool keep_damaged_guide(db::Connection& conn, const fs::path& team_folder, const std::string& id, Timestamp now) {
  const ProjectFileStatus state = project_file_state(team_folder, id, now);
  if (state.state != ProjectFileState::Damaged && state.state != ProjectFileState::NotSynced) return false;
  const fs::path dir = find_project_dir(team_folder, id);
  if (!has_project_file(dir)) return false;
  auto known = db::load_project(conn, id);
  if (!known.ok()) return false;
  if (known.value()) return true;
  ProjectExportData placeholder;
  placeholder.project.id = id;
  placeholder.project.title = "projects/" + dir.filename().string() + "/project.json";
  placeholder.project.created_at = placeholder.project.updated_at = now;
  placeholder.project.theme_id = "default";
  placeholder.project.is_synced = true;
  auto written = [&]() -> Status {
    auto tx = TRY(db::Transaction::begin(conn, db::TransactionKind::Immediate));
    TRY(write_project_export(conn, placeholder));
    return tx.commit();
  }();
  if (!written) say(stderr, "Could not list the damaged guide " + id + ": " + written.error());
  return written.ok();
}

}  // namespace

Status sync_project_from_json(const fs::path& team_folder, const db::Pool& cache, std::string_view guide_id) {
  ProjectExportData data = TRY(read_project_file(find_project_dir(team_folder, guide_id)));
  return upsert_project_export(cache, data);
}

Status sync_library_cache(const fs::path& team_folder, const db::Pool& cache,
                          const std::set<std::string>& protected_ids, std::string_view machine_id,
                          const platform::Clock& clock, std::vector<AdoptedCopy>* adopted) {
  const fs::path projects = projects_dir(team_folder);
  if (!entry_exists(projects)) return {};
  std::set<std::string> kept = protected_ids;
  auto copies = adopt_conflict_copies(team_folder);
  if (adopted) adopted->insert(adopted->end(), copies.begin(), copies.end());

  // One listing for the pass: asking publish_in_progress per guide would
  // list the folder once per guide.
  std::vector<fs::path> entries;
  std::vector<std::string> staging;
  std::error_code ec;
  fs::directory_iterator it(projects, ec);
  bool listed = !ec;
  for (const fs::directory_iterator end; listed && it != end; it.increment(ec)) {
    entries.push_back(it->path());
    if (std::string name = lossy_name(it->path()); name.size() > 8 && name.starts_with(".publish-")) {
      staging.push_back(std::move(name));
    }
  }
  listed = listed && !ec;
  auto publishing = [&](const std::string& id) {
    return std::any_of(staging.begin(), staging.end(), [&](const std::string& name) { return names_guide(name, id); });
  };

  // The memo and its connection are held for the whole pass, so passes
  // over one cache take turns.
  auto memo = db::change_watch_of<SyncMemo>(cache);
  std::unique_lock<std::mutex> hold_memo;
  std::optional<db::Lease> lease;
  db::Connection* conn = nullptr;
  std::optional<int64_t> started_at;
  if (memo) {
    hold_memo = std::unique_lock(memo->mutex);
    auto version = memo->closed ? Result<int64_t>(err("closed")) : memo->version();
    auto own = version.ok() ? memo->connection() : Result<db::Connection*>(err("closed"));
    if (own.ok()) {
      started_at = version.value();
      if (memo->written_at != started_at) memo->seen.clear();
      conn = own.value();
    } else {
      hold_memo.unlock();
      memo.reset();
    }
  }
  if (!conn) {
    lease.emplace(TRY(cache.acquire()));
    conn = &lease->connection();
  }

  std::vector<Pending> pending;
  for (const fs::path& folder : entries) {
    const std::string name = folder.filename().string();
    if (!is_real_dir(folder) || !is_valid_utf8(name)) continue;
    if (db::is_work_folder_name(name)) continue;
    // A guide's own folder whose file stood still since a pass wrote it
    // needs no reading (a copy under another name always is read: which
    // folder a guide comes from may have changed).
    const bool canonical = is_uuid_text(name);
    const auto identity = canonical ? file_identity(folder / "project.json") : std::nullopt;
    if (memo && identity && !changed_lately(*identity)) {
      auto seen = memo->seen.find(name);
      if (seen != memo->seen.end() && seen->second.file == *identity && !protected_ids.contains(seen->second.id) &&
          !publishing(seen->second.id)) {
        kept.insert(seen->second.id);
        continue;
      }
    }
    if (memo) memo->seen.erase(name);
    // The file read for the guide's id is the one imported, unless the id
    // names another folder (the guide's canonical one) to import from.
    auto file = read_project_file(folder);
    auto id = file.ok() ? std::optional<std::string>(file.value().project.id) : project_id_of_folder(folder, name);
    if (!id || protected_ids.contains(*id)) continue;
    // The id names files and matches folders by substring from here on.
    if (!is_uuid_text(*id)) {
      say(stderr, "Skipping sync for project " + *id + ": the guide id is not a UUID");
      continue;
    }
    if (publishing(*id)) {
      kept.insert(*id);
      continue;
    }
    const bool read_here = file.ok() && find_project_dir(team_folder, *id) == folder;
    Result<ProjectExportData> data = read_here ? Result<ProjectExportData>(std::move(file).value())
                                               : read_project_file(find_project_dir(team_folder, *id));
    if (!data.ok()) {
      if (keep_damaged_guide(*conn, team_folder, *id, clock.now())) kept.insert(*id);
      say(stderr, "Skipping sync for project " + *id + ": " + data.error());
      continue;
    }
    // Only a file read from this very folder is remembered by its identity.
    pending.push_back(Pending{name, read_here && canonical ? identity : std::nullopt, std::move(data).value()});
    if (pending.size() >= kGuidesPerCommit) write_pending(*conn, pending, kept, memo.get());
  }
  write_pending(*conn, pending, kept, memo.get());
  if (memo) {
    // Valid for the next pass only when nobody else committed meanwhile.
    auto ended_at = memo->version();
    memo->written_at = ended_at.ok() && ended_at.value() == started_at ? started_at : std::nullopt;
  }
  lease.reset();

  // Without a whole listing nothing tells a vanished guide from one not
  // seen, so no cached guide is removed.
  if (listed) {
    for (const std::string& id : TRY(guide_ids(cache))) {
      if (kept.contains(id)) continue;
      if (entry_exists(find_project_dir(team_folder, id) / "project.json")) continue;
      if (publish_in_progress(team_folder, id)) continue;
      TRY(delete_cached_guide(cache, id));
    }
  }
  sweep_release_locks(team_folder, cache, machine_id, clock);
  return {};
}

Status sync_library_and_tell(core::App& app, const std::string& library_id, const fs::path& team_folder,
                             const db::Pool& cache, const std::set<std::string>& protected_ids) {
  const std::vector<std::string> named = check_own_publishes(app, library_id, team_folder, cache);
  std::vector<AdoptedCopy> adopted;
  const std::string machine_id = core::get_machine_id(*app.services().identity);
  Status synced = sync_library_cache(team_folder, cache, protected_ids, machine_id, *app.services().clock, &adopted);
  for (const AdoptedCopy& copy : adopted) {
    // Told once: a copy of this machine's own publish was named already.
    if (std::find(named.begin(), named.end(), copy.title) != named.end()) continue;
    auto original = db::load_project(cache, copy.original_id);
    const std::string title = original.ok() && original.value() ? original.value()->title : copy.title;
    tell_edits_set_aside(app, library_id, copy.id, cache, std::string(kConflictCopyKept) + copy.title, title,
                         /*restorable=*/false);
  }
  return synced;
}

void open_team_library(core::App& app, core::AppState& state, std::string_view library_id, const fs::path& team_folder,
                       const db::Pool& cache) {
  if (!metadata_readable(team_folder)) return;
  remove_old_working_folder(team_folder);
  remove_old_database_files(team_folder);
  reconcile_working_copies(app, state, library_id, team_folder, cache);
  if (auto recovered = recover_interrupted_publishes(team_folder); !recovered.ok()) {
    say(stderr, "Failed to recover stale publish staging dirs at " + team_folder.string() + ": " + recovered.error());
  }
  if (finish_interrupted_moves(app, state, std::string(library_id), team_folder, cache)) {
    (void)app.emit("projects_changed", nullptr);
  }
  if (auto synced = sync_library_and_tell(app, std::string(library_id), team_folder, cache, {}); !synced.ok()) {
    say(stderr, "Failed to sync cache from json at " + team_folder.string() + ": " + synced.error());
  }
}

}  // namespace tesmora::collaboration
