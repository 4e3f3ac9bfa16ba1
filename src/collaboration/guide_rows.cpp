/*
 * Stores guides and their steps in a SQLite database and reads back ids and versions. The two row
 * writers prepare and run a single statement each and open no transaction; the public writers
 * group them, differing in how they treat rows already there. Callers passing a pool get a leased
 * connection and an immediate transaction, while write_project_export runs inside a transaction
 * its caller holds. Version reads go through a memo kept per pool, with a leased connection as the
 * fallback.
 */
#include "collaboration/guide_rows.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "collaboration/path_match.h"
#include "db/change_watch.h"
#include "db/transaction.h"

namespace tesmora::collaboration {
namespace {

// REPLACE deletes the old row and inserts a new one, so a column missing from this list would fall
// back to its default instead of keeping its value. The lock columns are therefore written too.
Status write_guide_row(db::Connection& conn, const db::Project& p) {
  auto stmt = TRY(conn.prepare(
      "INSERT OR REPLACE INTO projects (id, title, description, created_at, updated_at, theme_id, is_synced, "
      "author_name, author_machine_id, last_author, last_machine_id, collaboration_version, lock_machine_id, "
      "lock_display_name, lock_expires_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
  TRY(stmt.bind_all(p.id, p.title, p.description, p.created_at, p.updated_at, p.theme_id, p.is_synced, p.author_name,
                    p.author_machine_id, p.last_author, p.last_machine_id, p.collaboration_version, p.lock_machine_id,
                    p.lock_display_name, p.lock_expires_at));
  return stmt.run();
}

// With `replace` false, a step id already in the table makes the insert fail, so a step of another
// guide is not taken over.
Status write_step_row(db::Connection& conn, const db::Step& s, bool replace) {
  auto stmt = TRY(conn.prepare(std::string(replace ? "INSERT OR REPLACE" : "INSERT") +
                               " INTO steps (id, project_id, order_index, action_type, instruction_raw, "
                               "instruction_edited, window_title, process_name, image_path, click_x, click_y, "
                               "is_masked, description, viewport_zoom, viewport_x, viewport_y) VALUES (?, ?, ?, ?, "
                               "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
  TRY(stmt.bind_all(s.id, s.project_id, s.order_index, s.action_type, s.instruction_raw, s.instruction_edited,
                    s.window_title, s.process_name, s.image_path, s.click_x, s.click_y, s.is_masked, s.description,
                    s.viewport_zoom, s.viewport_x, s.viewport_y));
  return stmt.run();
}

Result<std::vector<GuideVersion>> read_guide_versions(db::Connection& conn) {
  auto stmt = TRY(conn.prepare("SELECT id, collaboration_version FROM projects"));
  std::vector<GuideVersion> out;
  while (TRY(stmt.step()))
    out.push_back(GuideVersion{std::string(stmt.column_text(0)), static_cast<int32_t>(stmt.column_int64(1))});
  // The SELECT has no ORDER BY, so the order of the ids has to be made here.
  std::sort(out.begin(), out.end(), [](const GuideVersion& a, const GuideVersion& b) { return a.id < b.id; });
  return out;
}

// The versions last read and the data version they were read at: asked for
// at every poll of the page, they are read again only once something
// committed a change to the cache.
class VersionsMemo : public db::ChangeWatch {
 public:
  using ChangeWatch::ChangeWatch;
  // Empty until a read succeeds; an empty value equals no version, not even 0, so the next call
  // reads the rows.
  std::optional<int64_t> read_at;
  std::vector<GuideVersion> versions;

 protected:
  void forget() override {
    read_at.reset();
    versions.clear();
  }
};

}  // namespace

Result<std::vector<std::string>> guide_ids(const db::Pool& pool) {
  auto lease = TRY(pool.acquire());
  auto stmt = TRY((*lease).prepare("SELECT id FROM projects"));
  std::vector<std::string> ids;
  while (TRY(stmt.step())) ids.emplace_back(stmt.column_text(0));
  return ids;
}

// Returns a copy made under the memo's mutex. Without a memo, or once it is closed, the rows are
// read afresh on a leased connection.
Result<std::vector<GuideVersion>> guide_versions(const db::Pool& pool) {
  if (auto memo = db::change_watch_of<VersionsMemo>(pool)) {
    std::lock_guard hold(memo->mutex);
    if (!memo->closed) {
      // The version is read before the rows: a commit in between shows as a
      // change next time.
      const int64_t version = TRY(memo->version());
      if (memo->read_at == version) return memo->versions;
      memo->versions = TRY(read_guide_versions(*TRY(memo->connection())));
      // Set after the rows: if reading them fails, the old stamp stays with the old rows and the
      // next call tries again. With 7 stored and 8 now current, the rows are read and 8 is stored.
      memo->read_at = version;
      return memo->versions;
    }
  }
  auto lease = TRY(pool.acquire());
  return read_guide_versions(*lease);
}

// Both checks come before the first write. A later failure can leave the row replaced and the
// steps deleted, so the caller must not commit after an error.
Status write_project_export(db::Connection& conn, const ProjectExportData& data) {
  if (!is_uuid_text(data.project.id)) return err("The guide id is not a UUID: " + data.project.id);
  for (const db::Step& step : data.steps) {
    if (step.project_id != data.project.id) {
      return err("Step " + step.id + " belongs to another guide (" + step.project_id + ")");
    }
  }
  TRY(write_guide_row(conn, data.project));
  // Inserting alone would leave steps the new data dropped: with a, b and c stored and a and c
  // given, b has to go.
  auto clear = TRY(conn.prepare("DELETE FROM steps WHERE project_id = ?"));
  TRY(clear.bind(1, data.project.id));
  TRY(clear.run());
  for (const db::Step& step : data.steps) TRY(write_step_row(conn, step, /*replace=*/false));
  return {};
}

Status upsert_project_export(const db::Pool& pool, const ProjectExportData& data) {
  auto lease = TRY(pool.acquire());
  db::Connection& conn = *lease;
  // Immediate takes the write lock at the start, so waiting for another writer happens before any
  // row is touched.
  auto tx = TRY(db::Transaction::begin(conn, db::TransactionKind::Immediate));
  TRY(write_project_export(conn, data));
  return tx.commit();
}

// Unlike write_project_export, this checks no ids and issues no delete for the guide's earlier
// steps; steps are matched by their own ids.
Status copy_guide_into(const db::Pool& pool, const db::Project& guide, const std::vector<db::Step>& steps) {
  auto lease = TRY(pool.acquire());
  db::Connection& conn = *lease;
  auto tx = TRY(db::Transaction::begin(conn, db::TransactionKind::Immediate));
  TRY(write_guide_row(conn, guide));
  for (const db::Step& step : steps) TRY(write_step_row(conn, step, /*replace=*/true));
  return tx.commit();
}

Status insert_moved_guide(const db::Pool& pool, const db::Project& g, const std::vector<db::Step>& steps) {
  auto lease = TRY(pool.acquire());
  db::Connection& conn = *lease;
  auto tx = TRY(db::Transaction::begin(conn, db::TransactionKind::Immediate));
  // Plain INSERT makes an id already present an error. The lock columns are left out and take
  // their defaults.
  auto row = TRY(conn.prepare(
      "INSERT INTO projects (id, title, description, created_at, updated_at, theme_id, is_synced, author_name, "
      "author_machine_id, last_author, last_machine_id, collaboration_version) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?, "
      "?, "
      "?)"));
  // Eleven values fill twelve columns: is_synced is the literal 0 in seventh place, so author_name
  // is the seventh value bound.
  TRY(row.bind_all(g.id, g.title, g.description, g.created_at, g.updated_at, g.theme_id, g.author_name,
                   g.author_machine_id, g.last_author, g.last_machine_id, g.collaboration_version));
  TRY(row.run());
  for (const db::Step& step : steps) TRY(write_step_row(conn, step, /*replace=*/false));
  return tx.commit();
}

}  // namespace tesmora::collaboration
