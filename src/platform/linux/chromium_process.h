#pragma once

// One chromium process started for the DevTools pipe: its own process group
// (so its helpers can be killed with it), a fresh profile folder, and one end
// of a socket pair that the browser sees as fds 3 (it reads) and 4 (it
// writes).

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "util/exit_cleanup.h"
#include "util/folder_claim.h"
#include "util/result.h"

namespace tesmora::platform::linux_backend {

class ChromiumProcess {
 public:
  // Starts `executable` with `switches` plus --remote-debugging-pipe and a
  // fresh --user-data-dir, through posix_spawn with an argument list.
  static Result<ChromiumProcess> spawn(const std::filesystem::path& executable,
                                       const std::vector<std::string>& switches);

  ChromiumProcess(ChromiumProcess&& other) noexcept;
  ChromiumProcess& operator=(ChromiumProcess&&) = delete;
  ChromiumProcess(const ChromiumProcess&) = delete;
  ~ChromiumProcess();  // terminate(std::chrono::milliseconds(0))

  pid_t pid() const { return pid_; }
  // Our end of the pipe (non-blocking); owned by this object.
  int fd() const { return fd_; }
  const std::filesystem::path& profile_dir() const { return profile_; }

  // Kills the whole process group at once (for the hard time-out).
  void kill_now();
  // Gives the browser up to `grace` to end by itself, then kills its process
  // group, reaps it and removes the profile folder. Idempotent.
  void terminate(std::chrono::milliseconds grace);

 private:
  ChromiumProcess(pid_t pid, int fd, ClaimedFolder profile);

  pid_t pid_ = 0;
  int fd_ = -1;
  std::filesystem::path profile_;
  // Held while the profile is in use, so a later start knows a profile
  // that a killed run left from one in use.
  std::optional<FolderClaim> claim_;
  bool reaped_ = false;
  // Kills the group and removes the profile when the program quits first.
  exit_cleanup::Id on_exit_ = 0;
};

}  // namespace tesmora::platform::linux_backend
