#include "db/queries/project_queries.h"

#include <unordered_map>

#include "db/change_watch.h"
#include "util/text.h"

namespace tesmora::db {
namespace {

constexpr std::string_view kSelectOne =
    "SELECT p.*, (SELECT COUNT(*) FROM steps s WHERE s.project_id = p.id) as step_count "
    "FROM projects p WHERE p.id = ?";
// The same rows as the correlated count of kSelectOne for every guide, but
// steps has no index on project_id, so a count per guide would scan the whole
// table once per guide; counting all guides in one grouped pass scans it once.
constexpr std::string_view kSelectAll =
    "SELECT p.*, COALESCE(c.step_count, 0) as step_count FROM projects p "
    "LEFT JOIN (SELECT project_id, COUNT(*) AS step_count FROM steps GROUP BY project_id) c "
    "ON c.project_id = p.id ORDER BY p.updated_at DESC";

Result<std::vector<std::string>> library_ids_of(Connection& conn, std::string_view project_id) {
  auto stmt = TRY(conn.prepare("SELECT library_id FROM project_libraries WHERE project_id = ?"));
  TRY(stmt.bind(1, project_id));
  std::vector<std::string> ids;
  while (TRY(stmt.step())) ids.emplace_back(stmt.column_text(0));
  return ids;
}

// All library rows at once, in the order the per-guide statement gives them
// (the primary key's), so listing costs one statement instead of one per guide.
Result<std::unordered_map<std::string, std::vector<std::string>>> all_library_ids(Connection& conn) {
  auto stmt = TRY(conn.prepare("SELECT project_id, library_id FROM project_libraries ORDER BY project_id, library_id"));
  std::unordered_map<std::string, std::vector<std::string>> ids;
  while (TRY(stmt.step())) ids[std::string(stmt.column_text(0))].emplace_back(stmt.column_text(1));
  return ids;
}

// The last listing and the data version it was read at: asked for every
// second while a library is shown, it is read again only once something
// committed a change.
class ListingMemo : public ChangeWatch {
 public:
  using ChangeWatch::ChangeWatch;
  std::optional<int64_t> read_at;
  std::vector<Project> projects;
  std::vector<UnreadableGuide> left_out;

 protected:
  void forget() override {
    read_at.reset();
    projects.clear();
    left_out.clear();
  }
};

}  // namespace

Result<std::optional<Project>> load_project(Connection& conn, std::string_view project_id) {
  Project project;
  {
    auto stmt = TRY(conn.prepare(kSelectOne));
    TRY(stmt.bind(1, project_id));
    if (!TRY(stmt.step())) return std::optional<Project>();
    project = TRY(models::project_from_row(stmt));
  }
  project.library_ids = TRY(library_ids_of(conn, project.id));
  return std::optional<Project>(std::move(project));
}

Result<std::optional<Project>> load_project(const Pool& pool, std::string_view project_id) {
  auto lease = TRY(pool.acquire());
  return load_project(*lease, project_id);
}

Result<std::vector<Project>> list_projects(Connection& conn, std::vector<UnreadableGuide>* left_out) {
  std::vector<Project> projects;
  if (left_out) left_out->clear();
  {
    auto stmt = TRY(conn.prepare(kSelectAll));
    while (TRY(stmt.step())) {
      auto project = models::project_from_row(stmt);
      if (project) {
        projects.push_back(std::move(project).value());
      } else if (!left_out) {
        return project.release_error();
      } else {
        auto id = stmt.column_index("id");
        const std::string_view raw = id && stmt.column_type(*id) == SQLITE_TEXT ? stmt.column_text(*id) : "";
        left_out->push_back({to_utf8(to_u32(raw)), std::move(project).error()});
      }
    }
  }
  auto ids = TRY(all_library_ids(conn));
  for (Project& project : projects) {
    auto found = ids.find(project.id);
    if (found != ids.end()) project.library_ids = found->second;
  }
  return projects;
}

Result<std::vector<Project>> list_projects(const Pool& pool, std::vector<UnreadableGuide>* left_out) {
  if (auto memo = change_watch_of<ListingMemo>(pool)) {
    std::lock_guard hold(memo->mutex);
    if (!memo->closed) {
      // The version is read before the rows: a commit in between shows as a
      // change next time.
      const int64_t version = TRY(memo->version());
      if (memo->read_at != version) {
        memo->projects = TRY(list_projects(*TRY(memo->connection()), &memo->left_out));
        memo->read_at = version;
      }
      if (left_out) {
        *left_out = memo->left_out;
      } else if (!memo->left_out.empty()) {
        return err(memo->left_out.front().reason);
      }
      return memo->projects;
    }
  }
  auto lease = TRY(pool.acquire());
  return list_projects(*lease, left_out);
}

Status delete_project_row(const Pool& pool, std::string_view project_id) {
  auto lease = TRY(pool.acquire());
  auto stmt = TRY(lease->prepare("DELETE FROM projects WHERE id = ?"));
  TRY(stmt.bind(1, project_id));
  return stmt.run();
}

Status touch_project(Connection& conn, std::string_view project_id, const std::optional<std::string>& author,
                     const std::optional<std::string>& machine_id, Timestamp now) {
  auto stmt =
      TRY(conn.prepare("UPDATE projects SET updated_at = ?, last_author = ?, last_machine_id = ?, "
                       "collaboration_version = collaboration_version + 1 WHERE id = ?"));
  TRY(stmt.bind_all(now, author, machine_id, project_id));
  return stmt.run();
}

}  // namespace tesmora::db
