/*
 * Keeps one process-wide set of team-library functions behind a shared mutex; readers receive a
 * copy, which a later registration leaves unchanged.
 */
#include "core/team_folder_services.h"

#include <mutex>
#include <shared_mutex>

namespace tesmora::core {
namespace {

std::shared_mutex services_mutex;
TeamFolderServices registered;

}  // namespace

void set_team_folder_services(TeamFolderServices services) {
  std::unique_lock lock(services_mutex);
  registered = std::move(services);
}

TeamFolderServices team_folder_services() {
  std::shared_lock lock(services_mutex);
  return registered;
}

}  // namespace tesmora::core
