#pragma once

// Packs written from the local library: a snapshot of the database cut down
// to what the pack carries, with the files that go with it, in the archive
// layout of a backup. The guide pack carries chosen guides and their images.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "app/state.h"
#include "backup/manifest.h"
#include "db/pool.h"
#include "util/result.h"

namespace tesmora::backup {

// A pruning statement of a snapshot and the texts bound to it.
struct PruneStatement {
  std::string sql;
  std::vector<std::string> binds;
};

// VACUUM INTO `snapshot` from the local database, the pruning on the copy,
// then VACUUM and close. `kind_label` names the pack in the checkpoint's
// warning ("guide pack", "preset pack").
Status take_pack_snapshot(const db::Pool& local_pool, const std::filesystem::path& snapshot, std::string_view kind_label,
                          const std::vector<PruneStatement>& pruning);

// export_tesmora_guide_pack / export_guide_pack.
Status write_guide_pack(app::App& app, app::AppState& state, std::string_view destination,
                        const std::vector<std::string>& project_ids);

}  // namespace tesmora::backup
