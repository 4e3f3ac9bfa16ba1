#pragma once

// Writing a whole shared guide (its row and steps) into a database: the
// library cache from a project file, a working copy from its source.

#include "collaboration/project_file.h"
#include "db/pool.h"
#include "util/result.h"

namespace tesmora::collaboration {

// Replaces the guide's row and makes its steps exactly `data.steps`, in one
// transaction. Refused before anything is written when the guide id is not
// UUID text or a step names another guide: a crafted project file must not
// change other guides.
Status upsert_project_export(const db::Pool& pool, const ProjectExportData& data);
// The same inside the caller's transaction on `conn`.
Status write_project_export(db::Connection& conn, const ProjectExportData& data);

// The guide row and steps copied into a (working-copy) database in one
// transaction, rows of the same ids replaced.
Status copy_guide_into(const db::Pool& pool, const db::Project& guide, const std::vector<db::Step>& steps);

// The ids of every guide of the database, in the engine's order.
Result<std::vector<std::string>> guide_ids(const db::Pool& pool);

struct GuideVersion {
  std::string id;
  int32_t collaboration_version = 0;
};
// Every guide's id and collaboration version, in the order of the ids.
Result<std::vector<GuideVersion>> guide_versions(const db::Pool& pool);

// A guide moved between libraries, inserted under its own id in one
// transaction: not synced, no lock columns, everything else as it was.
// Fails (changing nothing) when the database already holds the id.
Status insert_moved_guide(const db::Pool& pool, const db::Project& guide, const std::vector<db::Step>& steps);

}  // namespace tesmora::collaboration
