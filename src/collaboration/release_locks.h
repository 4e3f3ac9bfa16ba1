#pragma once

// Release locks left in a team folder: a machine that publishes a guide
// leaves a releasing lock naming the version it publishes; every machine
// clears it once that version has reached it (or the lock expired).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "db/connection.h"
#include "db/pool.h"
#include "platform/clock.h"

namespace tesmora::collaboration {

// The higher of the guide's version in its project.json and in its row of
// the database; either alone when only one is known.
std::optional<int32_t> latest_collaboration_version(const std::filesystem::path& team_folder, const db::Pool& pool,
                                                    std::string_view guide_id);
std::optional<int32_t> latest_collaboration_version(const std::filesystem::path& team_folder, db::Connection& conn,
                                                    std::string_view guide_id);

// Clears every finished release lock of the library.
void sweep_release_locks(const std::filesystem::path& team_folder, const db::Pool& cache_pool,
                         std::string_view machine_id, const platform::Clock& clock);

}  // namespace tesmora::collaboration
