#pragma once

// Edit locks of shared guides: one small JSON file per guide in the team
// folder's locks/ folder, read by every machine that has the library open.
// The file is the only guard between machines, so what decides an edit
// reads the folder afresh; only the lists of many guides (listed_lock_files)
// keep what they read while a watched folder has not changed.
//
// Lock files are never written in place: the bytes go to a temporary name in
// locks/ (not ending in ".lock") that is renamed over the lock, or linked to
// it for an exclusive first creation, so a reader sees the old lock or the
// new one and never half of one.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool.h"
#include "platform/clock.h"
#include "util/result.h"
#include "util/time.h"

namespace tesmora::collaboration {

struct ProjectLock {
  std::string machine_id;
  std::string display_name;
  Timestamp expires_at{};
  bool releasing = false;
  std::optional<int32_t> content_version;

  bool operator==(const ProjectLock&) const = default;
  // expires_at <= now
  bool expired(Timestamp now) const { return expires_at <= now; }
};

// How long an edit lock lasts from its last renewal.
inline constexpr std::chrono::seconds kEditLockLifetime{600};
// An unreadable lock file untouched for longer than this is taken for a
// writer that died half-way, not for one still writing.
inline constexpr std::chrono::seconds kUnreadableLockGrace = kEditLockLifetime + std::chrono::seconds(60);
// A lock file larger than this is unreadable.
inline constexpr std::uintmax_t kMaxLockFileBytes = 64 * 1024;

std::string serialize_lock(const ProjectLock& lock);
Result<ProjectLock> parse_lock(std::string_view text);

std::filesystem::path locks_dir(const std::filesystem::path& team_folder);
std::filesystem::path lock_file_path(const std::filesystem::path& team_folder, std::string_view guide_id);

// The guide's own lock file parsed, with its expiry as this machine counts
// it at `now` (see locks.cpp: from when it first saw the file as it is);
// none when missing, unreadable or invalid.
std::optional<ProjectLock> read_edit_lock(const std::filesystem::path& team_folder, std::string_view guide_id,
                                          Timestamp now);
// The guide's own lock file parsed as its writer wrote it (expiry as
// written); none when missing, unreadable or invalid.
std::optional<ProjectLock> read_lock_as_written(const std::filesystem::path& team_folder, std::string_view guide_id);
// The machine named by the guide's own lock file, whatever its state.
std::optional<std::string> lock_holder(const std::filesystem::path& team_folder, std::string_view guide_id);
// The guide's own lock file exists and cannot be read or parsed, and was
// written recently enough that a writer may be at work.
bool lock_file_unreadable(const std::filesystem::path& team_folder, std::string_view guide_id);

// Writes the lock unconditionally (release locks). Neither writer makes a
// team folder that is away: the locks folder is made inside it only.
Status write_edit_lock(const std::filesystem::path& team_folder, std::string_view guide_id, const ProjectLock& lock);
// Writes the edit lock unless another machine's lock is in force:
// kProjectLocked, or kLockFileUnavailable while a lock file is unreadable.
Status take_edit_lock(const std::filesystem::path& team_folder, std::string_view guide_id, const ProjectLock& lock,
                      const platform::Clock& clock);
// No lock, this machine's lock or an expired one (releasing not considered).
bool can_take_edit_lock(const std::filesystem::path& team_folder, std::string_view guide_id,
                        std::string_view machine_id, const platform::Clock& clock);

// The lock of another machine in force on the guide, or none. Only the
// guide's own lock file counts: copies of it are never locks.
std::optional<ProjectLock> current_edit_lock(const std::filesystem::path& team_folder, std::string_view guide_id,
                                             std::string_view machine_id, Timestamp now);

// The lock files of a team folder as one listing read them: each guide's
// own file (by id) and the copies of it (by every guide id their names
// hold), each as written.
struct LockFiles {
  struct File {
    std::filesystem::path path;
    ProjectLock lock;
    std::optional<Timestamp> written;
  };
  std::map<std::string, File, std::less<>> own;
  std::multimap<std::string, File, std::less<>> copies;

  // The guide's own lock, its expiry as this machine counts it at `now`.
  std::optional<ProjectLock> own_lock(std::string_view guide_id, Timestamp now) const;
  // current_edit_lock, from what the listing read.
  std::optional<ProjectLock> current(std::string_view guide_id, std::string_view machine_id, Timestamp now) const;
};
// Read afresh, or kept for as long as the watched folder has not changed.
std::shared_ptr<const LockFiles> listed_lock_files(const std::filesystem::path& team_folder);
// The kept listing (made now if need be) while the watched folder is
// settled; nullptr when only a look at the files can tell.
std::shared_ptr<const LockFiles> settled_lock_files(const std::filesystem::path& team_folder);

// Does `lock` keep `machine_id` from editing, given the guide's latest
// known version?
bool lock_blocks(const ProjectLock& lock, std::string_view machine_id, std::optional<int32_t> latest_version,
                 Timestamp now);

// Deletions; every failure is ignored.
void release_own_edit_lock(const std::filesystem::path& team_folder, std::string_view guide_id,
                           std::string_view machine_id);
void remove_own_lock_files(const std::filesystem::path& team_folder, std::string_view guide_id,
                           std::string_view machine_id);
void remove_lock_file_copies(const std::filesystem::path& team_folder, std::string_view guide_id);
// The own lock file, and the copies only when that deletion succeeded.
void delete_lock_files(const std::filesystem::path& team_folder, std::string_view guide_id);

// Guide id (UUID text only) to its lock: the guide's own file wins over its
// copies, among copies the first listed.
std::map<std::string, ProjectLock> list_lock_files(const std::filesystem::path& team_folder);

// Deletes a releasing lock that is finished for this machine: its own once
// expired; another machine's once expired, without content_version, or
// when `known_version` (0 when absent) has reached it.
bool clear_finished_release_lock(const std::filesystem::path& team_folder, std::string_view guide_id,
                                 std::optional<int32_t> known_version, std::string_view machine_id,
                                 const platform::Clock& clock);

}  // namespace tesmora::collaboration
