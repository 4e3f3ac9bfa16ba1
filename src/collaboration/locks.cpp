#include "collaboration/locks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <system_error>

#include "collaboration/folder_changes.h"
#include "collaboration/folder_retry.h"
#include "collaboration/path_match.h"
#include "collaboration/project_file.h"
#include "db/models/json_reader.h"
#include "db/models/json_writer.h"
#include "db/queries/project_lock.h"
#include "util/atomic_file.h"
#include "util/file_identity.h"
#include "util/text.h"

namespace tesmora::collaboration {
namespace {

namespace fs = std::filesystem;
using db::models::FieldTracker;
using db::models::JsonReader;

struct LockEntry {
  fs::path path;
  std::string stem;
};

// The *.lock regular files directly in locks/ whose stem is UTF-8, in
// listing order. A locks/ that is a link lists nothing.
std::optional<std::vector<LockEntry>> list_lock_entries(const fs::path& team_folder) {
  const fs::path dir = locks_dir(team_folder);
  if (!is_real_dir(dir)) return std::nullopt;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return std::nullopt;
  std::vector<LockEntry> out;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    if (path.extension() != ".lock") continue;
    // The listing's own file type where the file system gives one; a link
    // is not a regular file here.
    std::error_code type_ec;
    if (it->symlink_status(type_ec).type() != fs::file_type::regular || type_ec) continue;
    std::string stem = path.stem().string();
    if (!is_valid_utf8(stem)) continue;
    out.push_back({path, std::move(stem)});
  }
  return out;
}

bool is_copy_of(const LockEntry& entry, std::string_view guide_id) {
  return names_guide(entry.stem, guide_id) && entry.stem != guide_id;
}

// A lock file as read: the lock as its writer wrote it, and the file's own
// time of writing (its modification time, as a sync client keeps it).
struct LockRead {
  ProjectLock lock;
  std::optional<Timestamp> written;
};

Timestamp timestamp_of_ns(int64_t ns) {
  return Timestamp{std::chrono::duration_cast<TimestampDuration>(std::chrono::nanoseconds(ns))};
}

Result<LockRead> read_lock_raw(const fs::path& path) {
  // Read for every guide at every listing: a file is parsed again only once
  // it changed.
  static FileValueCache<ProjectLock> parsed(50'000);
  const auto identity = file_identity(path);
  std::optional<ProjectLock> known = identity ? parsed.get(path, *identity) : std::nullopt;
  if (!known) {
    const std::string text = TRY(read_regular_file(path, {kMaxLockFileBytes, "The lock file is too large."},
                                                   /*follow_links=*/false));
    known = TRY(parse_lock(text));
    if (identity) parsed.put(path, *identity, *known);
  }
  std::optional<Timestamp> written;
  if (identity) written = timestamp_of_ns(identity->modified_ns);
  return LockRead{std::move(*known), written};
}

// Lock times are judged on this machine's clock, never on the writer's: a
// lock lives from when this machine first saw the file as it is, for the
// lock's own length (its expiry less its time of writing, at most a lock's
// lifetime). A writer's clock ahead or behind, a file time kept by a sync
// client, or an expiry years ahead thus never end a teammate's lock early
// nor block a guide for longer than a lock lasts. A file time in the future
// counts as now. A lock whose expiry lay more than its length before it was
// first seen here was dead already (a run that ended long ago).
class LockSightings {
 public:
  Timestamp end_of(const fs::path& path, const LockRead& read, Timestamp now) {
    std::lock_guard hold(mutex_);
    auto it = seen_.find(path.native());
    if (it != seen_.end() && it->second.lock == read.lock) return it->second.end;
    const Timestamp written = read.written ? std::min(*read.written, now) : now;
    const auto lifetime = std::chrono::duration_cast<TimestampDuration>(kEditLockLifetime);
    auto length = std::clamp<TimestampDuration>(read.lock.expires_at - written, TimestampDuration::zero(), lifetime);
    if (read.lock.expires_at + length <= now) length = TimestampDuration::zero();
    if (seen_.size() >= kCapacity) seen_.clear();
    const Timestamp end = now + length;
    seen_.insert_or_assign(path.native(), Sighting{read.lock, end});
    return end;
  }

 private:
  static constexpr std::size_t kCapacity = 50'000;
  struct Sighting {
    ProjectLock lock;
    Timestamp end;
  };
  std::mutex mutex_;
  std::unordered_map<std::string, Sighting> seen_;
};

LockSightings& sightings() {
  static LockSightings instance;
  return instance;
}

// The lock with its end as this machine counts it.
ProjectLock judged(const fs::path& path, const LockRead& read, Timestamp now) {
  ProjectLock lock = read.lock;
  lock.expires_at = sightings().end_of(path, read, now);
  return lock;
}

Result<ProjectLock> read_lock_file(const fs::path& path, Timestamp now) {
  return judged(path, TRY(read_lock_raw(path)), now);
}

// Untouched for longer than any writer takes: a lock file that still does
// not read is left by a writer that died, and counts as no lock. Its age
// is counted from its file time or, when that lies ahead, from when this
// machine first saw it as it is.
bool stale(const fs::path& path) {
  static FileValueCache<Timestamp> first_seen(50'000);
  const auto identity = file_identity(path);
  if (!identity) return false;
  const Timestamp now = std::chrono::time_point_cast<TimestampDuration>(std::chrono::system_clock::now());
  Timestamp since = std::min(timestamp_of_ns(identity->modified_ns), now);
  if (auto seen = first_seen.get(path, *identity)) {
    since = std::min(since, *seen);
  } else {
    first_seen.put(path, *identity, now);
  }
  return now - since > std::chrono::duration_cast<TimestampDuration>(kUnreadableLockGrace);
}

bool unreadable_now(const fs::path& path) { return !read_lock_raw(path).ok() && !stale(path); }

// The locks folder is made inside the team folder, never the team folder
// itself: a registered folder that is away (a moved sync folder, a share
// not mounted) must not come back as an empty folder in its place.
Status prepare_locks_dir(const fs::path& team_folder) {
  if (!is_real_dir(team_folder)) return team_folder_missing(team_folder);
  const fs::path dir = locks_dir(team_folder);
  std::error_code ec;
  fs::create_directory(dir, ec);
  if (ec) return err(ec.message());
  if (!is_real_dir(dir)) return err("The locks folder of the team folder is not a folder: " + dir.string());
  return {};
}

// Same holder or an expired lock of another: this lock may replace it.
bool replaceable(const std::optional<ProjectLock>& found, const ProjectLock& mine, Timestamp now) {
  return !found || found->machine_id == mine.machine_id || found->expired(now);
}

}  // namespace

std::string serialize_lock(const ProjectLock& lock) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["machine_id"] = lock.machine_id;
  j["display_name"] = lock.display_name;
  j["expires_at"] = format_timestamp_json(lock.expires_at);
  j["releasing"] = lock.releasing;
  j["content_version"] = lock.content_version ? nlohmann::ordered_json(*lock.content_version) : nullptr;
  std::string out;
  db::models::append_compact(j, out);
  return out;
}

Result<ProjectLock> parse_lock(std::string_view text) {
  JsonReader reader(text);
  FieldTracker fields{"machine_id", "display_name", "expires_at", "releasing", "content_version"};
  ProjectLock lock;
  TRY(reader.read_object("struct ProjectLock", [&](std::string_view key) -> Status {
    switch (TRY(fields.meet(reader, key))) {
      case 0: lock.machine_id = TRY(reader.read_string()); break;
      case 1: lock.display_name = TRY(reader.read_string()); break;
      case 2: lock.expires_at = TRY(reader.read_timestamp()); break;
      case 3: lock.releasing = TRY(reader.read_bool()); break;
      case 4:
        if (reader.peek() == JsonReader::Kind::Null) {
          TRY(reader.read_null());
        } else {
          lock.content_version = TRY(reader.read_i32());
        }
        break;
      default: return reader.skip_value();
    }
    return {};
  }));
  TRY(fields.check_required(reader, {0, 1, 2}));
  TRY(reader.expect_end());
  return lock;
}

fs::path locks_dir(const fs::path& team_folder) { return team_folder / "locks"; }

fs::path lock_file_path(const fs::path& team_folder, std::string_view guide_id) {
  return locks_dir(team_folder) / (std::string(guide_id) + ".lock");
}

std::optional<ProjectLock> read_edit_lock(const fs::path& team_folder, std::string_view guide_id, Timestamp now) {
  if (!is_real_dir(locks_dir(team_folder))) return std::nullopt;
  auto lock = read_lock_file(lock_file_path(team_folder, guide_id), now);
  if (!lock.ok()) return std::nullopt;
  return std::move(lock).value();
}

bool lock_file_unreadable(const fs::path& team_folder, std::string_view guide_id) {
  if (guide_id.empty()) return false;
  // A link or anything but a regular file is no lock file at all.
  const fs::path own = lock_file_path(team_folder, guide_id);
  struct stat st {};
  if (::lstat(own.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return unreadable_now(own);
}

Status write_edit_lock(const fs::path& team_folder, std::string_view guide_id, const ProjectLock& lock) {
  TRY(prepare_locks_dir(team_folder));
  return write_file_atomically(lock_file_path(team_folder, guide_id), serialize_lock(lock));
}

Status take_edit_lock(const fs::path& team_folder, std::string_view guide_id, const ProjectLock& lock,
                      const platform::Clock& clock) {
  TRY(prepare_locks_dir(team_folder));
  const std::string bytes = serialize_lock(lock);
  const fs::path path = lock_file_path(team_folder, guide_id);
  const Timestamp now = clock.now();
  if (lock_file_unreadable(team_folder, guide_id)) return err(std::string(db::kLockFileUnavailable));
  if (auto found = read_edit_lock(team_folder, guide_id, now)) {
    if (!replaceable(found, lock, now)) return err(std::string(db::kProjectLocked));
    if (found->machine_id == lock.machine_id) return write_file_atomically(path, bytes);
  }
  // No lock in force: the first creation is exclusive, so of two machines
  // creating it at once one finds the other's file and looks again.
  if (TRY(create_file_exclusively(path, bytes))) return {};
  if (lock_file_unreadable(team_folder, guide_id)) return err(std::string(db::kLockFileUnavailable));
  if (!replaceable(read_edit_lock(team_folder, guide_id, now), lock, now)) return err(std::string(db::kProjectLocked));
  return write_file_atomically(path, bytes);
}

bool can_take_edit_lock(const fs::path& team_folder, std::string_view guide_id, std::string_view machine_id,
                        const platform::Clock& clock) {
  const Timestamp now = clock.now();
  auto found = read_edit_lock(team_folder, guide_id, now);
  return !found || found->machine_id == machine_id || found->expired(now);
}

namespace {

// Every guide id (UUID text) that the name of a copy holds.
void for_each_guide_named(const std::string& stem, const std::function<void(const std::string&)>& take) {
  for (std::size_t at = 0; at + 36 <= stem.size(); ++at) {
    const std::string id = stem.substr(at, 36);
    if (is_uuid_text(id)) take(id);
  }
}

// Only the guide's own lock file holds a lock: a copy of it that a sync
// client made on a conflict ("<id> (Dirk's conflicted copy).lock") is an
// old state of that file, not anyone's lock now.
std::optional<ProjectLock> lock_in_force(const std::optional<ProjectLock>& own, std::string_view machine_id,
                                         Timestamp now) {
  if (own && !own->releasing && !own->expired(now) && own->machine_id != machine_id) return own;
  return std::nullopt;
}

LockFiles read_all_lock_files(const fs::path& team_folder) {
  LockFiles out;
  auto entries = list_lock_entries(team_folder);
  if (!entries) return out;
  for (const LockEntry& entry : *entries) {
    auto read = read_lock_raw(entry.path);
    if (!read.ok()) continue;
    const std::string& stem = entry.stem;
    LockFiles::File file{entry.path, read.value().lock, read.value().written};
    if (is_uuid_text(stem)) {
      out.own.insert_or_assign(stem, std::move(file));
      continue;
    }
    for_each_guide_named(stem, [&](const std::string& id) { out.copies.emplace(id, file); });
  }
  return out;
}

}  // namespace

std::optional<ProjectLock> current_edit_lock(const fs::path& team_folder, std::string_view guide_id,
                                             std::string_view machine_id, Timestamp now) {
  return lock_in_force(read_edit_lock(team_folder, guide_id, now), machine_id, now);
}

std::optional<ProjectLock> LockFiles::own_lock(std::string_view guide_id, Timestamp now) const {
  auto it = own.find(guide_id);
  if (it == own.end()) return std::nullopt;
  return judged(it->second.path, LockRead{it->second.lock, it->second.written}, now);
}

std::optional<ProjectLock> LockFiles::current(std::string_view guide_id, std::string_view machine_id,
                                              Timestamp now) const {
  return lock_in_force(own_lock(guide_id, now), machine_id, now);
}

namespace {

FolderMemo<LockFiles>& lock_files_memo() {
  static FolderMemo<LockFiles> memo;
  return memo;
}

}  // namespace

std::shared_ptr<const LockFiles> listed_lock_files(const fs::path& team_folder) {
  return lock_files_memo().get(team_folder, [&] { return read_all_lock_files(team_folder); });
}

std::shared_ptr<const LockFiles> settled_lock_files(const fs::path& team_folder) {
  return lock_files_memo().get_if_settled(team_folder, [&] { return read_all_lock_files(team_folder); });
}

bool lock_blocks(const ProjectLock& lock, std::string_view machine_id, std::optional<int32_t> latest_version,
                 Timestamp now) {
  if (lock.expired(now)) return false;
  if (lock.releasing) {
    return !lock.content_version || !latest_version || *latest_version < *lock.content_version;
  }
  return lock.machine_id != machine_id;
}

void delete_lock_files(const fs::path& team_folder, std::string_view guide_id) {
  const fs::path own = lock_file_path(team_folder, guide_id);
  if (!entry_exists(own)) return;
  if (::unlink(own.c_str()) != 0) return;
  remove_lock_file_copies(team_folder, guide_id);
}

void remove_lock_file_copies(const fs::path& team_folder, std::string_view guide_id) {
  auto entries = list_lock_entries(team_folder);
  if (!entries) return;
  for (const LockEntry& entry : *entries) {
    if (is_copy_of(entry, guide_id)) ::unlink(entry.path.c_str());
  }
}

void release_own_edit_lock(const fs::path& team_folder, std::string_view guide_id, std::string_view machine_id) {
  if (lock_holder(team_folder, guide_id) == machine_id) delete_lock_files(team_folder, guide_id);
}

void remove_own_lock_files(const fs::path& team_folder, std::string_view guide_id, std::string_view machine_id) {
  release_own_edit_lock(team_folder, guide_id, machine_id);
  auto entries = list_lock_entries(team_folder);
  if (!entries) return;
  for (const LockEntry& entry : *entries) {
    if (!is_copy_of(entry, guide_id)) continue;
    auto read = read_lock_raw(entry.path);
    if (read.ok() && read.value().lock.machine_id == machine_id) ::unlink(entry.path.c_str());
  }
}

std::optional<ProjectLock> read_lock_as_written(const fs::path& team_folder, std::string_view guide_id) {
  if (!is_real_dir(locks_dir(team_folder))) return std::nullopt;
  auto read = read_lock_raw(lock_file_path(team_folder, guide_id));
  if (!read.ok()) return std::nullopt;
  return std::move(read).value().lock;
}

std::optional<std::string> lock_holder(const fs::path& team_folder, std::string_view guide_id) {
  auto lock = read_lock_as_written(team_folder, guide_id);
  if (!lock) return std::nullopt;
  return std::move(lock->machine_id);
}

std::map<std::string, ProjectLock> list_lock_files(const fs::path& team_folder) {
  std::map<std::string, ProjectLock> out;
  auto entries = list_lock_entries(team_folder);
  if (!entries) return out;
  for (const LockEntry& entry : *entries) {
    auto id = project_id_from_name(entry.stem);
    // The id goes on to name files and to match others by substring.
    if (!id || !is_uuid_text(*id)) continue;
    auto read = read_lock_raw(entry.path);
    if (!read.ok()) continue;
    if (entry.stem == *id) {
      out.insert_or_assign(*id, std::move(read).value().lock);
    } else {
      out.emplace(*id, std::move(read).value().lock);
    }
  }
  return out;
}

bool clear_finished_release_lock(const fs::path& team_folder, std::string_view guide_id,
                                 std::optional<int32_t> known_version, std::string_view machine_id,
                                 const platform::Clock& clock) {
  const Timestamp now = clock.now();
  auto lock = read_edit_lock(team_folder, guide_id, now);
  if (!lock || !lock->releasing) return false;
  const bool expired = lock->expired(now);
  if (lock->machine_id == machine_id && !expired) return false;
  if (lock->machine_id != machine_id && !expired && lock->content_version &&
      known_version.value_or(0) < *lock->content_version) {
    return false;
  }
  delete_lock_files(team_folder, guide_id);
  return true;
}

}  // namespace tesmora::collaboration
