#pragma once

// A sync client between two team folders that the test runs by hand: each
// pass carries what changed on one side since the last pass to the other,
// as Dropbox, Syncthing, Nextcloud or OneDrive do, and where both sides
// changed one file it keeps the newer and either drops the other or keeps
// it under the name that client gives a conflict copy. Names beginning
// with a dot are the writers' own temporary ones and are not carried.
//
// A file a driver wrote bears the system's time; it is carried with that
// time moved by the writing side's clock offset, as the writer's own clock
// would have stamped it and the client keeps it.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tesmora::e2e {

// What the client does where both sides changed one file.
enum class Meeting {
  NewerWins,           // the older version is dropped
  Dropbox,             // project (Dirk's conflicted copy 2026-12-17).json
  Syncthing,           // project.sync-conflict-20261217-101500-DIRK123.json
  SyncthingWholeName,  // project.json.sync-conflict-20261217-101500-DIRK123
  Nextcloud,           // project (conflicted copy 2026-12-17 101500).json
  OneDrive,            // project-DESKTOP-DIRK.json
  Seafile,             // project (SFConflict dirk@example.com 2026-12-17-10-15-00).json
  Numbered,            // project (1).json
};

// The name a conflict copy of `name` gets.
std::string conflict_copy_name(const std::string& name, Meeting meeting);

class SyncCopier {
 public:
  SyncCopier(std::filesystem::path a, std::filesystem::path b);

  // The clock offset (seconds) of the machine writing on side 0 or 1.
  void set_offset(int side, int64_t seconds) { offsets_[side] = seconds; }

  // What a pass did.
  struct Pass {
    int carried = 0;                // files written or deleted on a side
    int conflicts = 0;              // files both sides had changed
    std::vector<std::string> met;   // those files, and what became of them
    std::vector<std::string> done;  // each file written or deleted
    bool touched_json[2] = {false, false};
  };
  // Carries both ways. With `only_from`, only that side's changes go over
  // (the other side's wait for a later pass).
  Pass sync(Meeting meeting, std::optional<int> only_from = std::nullopt);
  // Do both sides hold the same files (under `under`, when given)?
  bool in_step(const std::string& under = "") const;

 private:
  struct Seen {
    std::string digest;
    int64_t mtime_ns = 0;
  };
  std::map<std::string, Seen> list(int side) const;
  void write(int side, const std::string& rel, const std::string& bytes, int64_t mtime_ns, Pass& pass);
  void remove(int side, const std::string& rel, Pass& pass);

  std::filesystem::path roots_[2];
  int64_t offsets_[2] = {0, 0};
  // The digest each file had on both sides after the last pass.
  std::map<std::string, std::string> base_;
  // The digests the copier itself wrote, per side (their times are already
  // the writer's).
  std::map<std::string, std::string> written_[2];
};

}  // namespace tesmora::e2e
