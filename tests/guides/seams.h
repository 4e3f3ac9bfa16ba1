#pragma once

// Lets one test register fake team-library functions and puts back what was
// registered before once it ends.

#include "core/team_folder_services.h"
#include "db/queries/project_lock.h"

namespace tesmora::guides_test {

class SeamGuard {
 public:
  SeamGuard() : services_(core::team_folder_services()), check_(db::team_folder_lock_check()) {}
  ~SeamGuard() {
    core::set_team_folder_services(std::move(services_));
    db::set_team_folder_lock_check(std::move(check_));
  }
  SeamGuard(const SeamGuard&) = delete;
  SeamGuard& operator=(const SeamGuard&) = delete;

 private:
  core::TeamFolderServices services_;
  db::TeamFolderLockCheck check_;
};

}  // namespace tesmora::guides_test
