#pragma once

// Registers fake team-library functions for one test and removes them after.

#include "commands/team_folder_services.h"
#include "db/queries/project_lock.h"

namespace tesmora::guides_test {

class SeamGuard {
 public:
  SeamGuard() = default;
  ~SeamGuard() {
    commands::set_team_folder_services({});
    db::set_team_folder_lock_check({});
  }
  SeamGuard(const SeamGuard&) = delete;
  SeamGuard& operator=(const SeamGuard&) = delete;
};

}  // namespace tesmora::guides_test
