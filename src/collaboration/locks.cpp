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

// A lock lasts its life from its last writing at most, whatever expiry it
// names: a file that says 9999-12-31, or a writer whose clock runs years
// ahead, would otherwise block the guide for ever. A live editor rewrites
// the file every 30 s, so its lock never ends early.
Result<ProjectLock> read_lock_file(const fs::path& path) {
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
  ProjectLock lock = std::move(*known);
  if (identity) {
    const Timestamp written{
        std::chrono::duration_cast<TimestampDuration>(std::chrono::nanoseconds(identity->modified_ns))};
    lock.expires_at =
        std::min(lock.expires_at, written + std::chrono::duration_cast<TimestampDuration>(kEditLockLifetime));
  }
  return lock;
}

// Untouched for longer than any writer takes: a lock file that still does
// not read is left by a writer that died, and counts as no lock.
bool stale(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  const auto modified =
      std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
  return std::chrono::system_clock::now() - modified > kUnreadableLockGrace;
}

bool unreadable_now(const fs::path& path) { return !read_lock_file(path).ok() && !stale(path); }

Status prepare_locks_dir(const fs::path& team_folder) {
  const fs::path dir = locks_dir(team_folder);
  std::error_code ec;
  fs::create_directories(dir, ec);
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

std::optional<ProjectLock> read_edit_lock(const fs::path& team_folder, std::string_view guide_id) {
  if (!is_real_dir(locks_dir(team_folder))) return std::nullopt;
  auto lock = read_lock_file(lock_file_path(team_folder, guide_id));
  if (!lock.ok()) return std::nullopt;
  return std::move(lock).value();
}

bool lock_file_unreadable(const fs::path& team_folder, std::string_view guide_id) {
  if (auto entries = list_lock_entries(team_folder)) {
    for (const LockEntry& entry : *entries) {
      if (names_guide(entry.path.filename().string(), guide_id) && unreadable_now(entry.path)) return true;
    }
    return false;
  }
  const fs::path own = lock_file_path(team_folder, guide_id);
  return entry_exists(own) && unreadable_now(own);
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
  if (auto found = read_edit_lock(team_folder, guide_id)) {
    if (!replaceable(found, lock, now)) return err(std::string(db::kProjectLocked));
    if (found->machine_id == lock.machine_id) return write_file_atomically(path, bytes);
  }
  // No lock in force: the first creation is exclusive, so of two machines
  // creating it at once one finds the other's file and looks again.
  if (TRY(create_file_exclusively(path, bytes))) return {};
  if (lock_file_unreadable(team_folder, guide_id)) return err(std::string(db::kLockFileUnavailable));
  if (!replaceable(read_edit_lock(team_folder, guide_id), lock, now)) return err(std::string(db::kProjectLocked));
  return write_file_atomically(path, bytes);
}

bool can_take_edit_lock(const fs::path& team_folder, std::string_view guide_id, std::string_view machine_id,
                        const platform::Clock& clock) {
  auto found = read_edit_lock(team_folder, guide_id);
  return !found || found->machine_id == machine_id || found->expired(clock.now());
}

namespace {

using CopiesByGuide = std::multimap<std::string, fs::path, std::less<>>;

// Every guide id (UUID text) that the name of a copy holds.
void for_each_guide_named(const std::string& stem, const std::function<void(const std::string&)>& take) {
  for (std::size_t at = 0; at + 36 <= stem.size(); ++at) {
    const std::string id = stem.substr(at, 36);
    if (is_uuid_text(id)) take(id);
  }
}

// The lock files that are copies (a name holding a guide's id without
// being it), by every guide id their names hold.
std::shared_ptr<const CopiesByGuide> list_copies(const fs::path& team_folder) {
  auto copies = std::make_shared<CopiesByGuide>();
  auto entries = list_lock_entries(team_folder);
  if (!entries) return copies;
  for (const LockEntry& entry : *entries) {
    const std::string& stem = entry.stem;
    if (is_uuid_text(stem)) continue;
    for_each_guide_named(stem, [&](const std::string& id) { copies->emplace(id, entry.path); });
  }
  return copies;
}

// Asked for every guide at every listing: the folder is listed again only
// once its entries changed (a directory's times change with every entry
// made, removed or renamed in it).
std::shared_ptr<const CopiesByGuide> copies_of_folder(const fs::path& team_folder) {
  static FileValueCache<std::shared_ptr<const CopiesByGuide>> listings(1'000);
  const fs::path dir = locks_dir(team_folder);
  const auto identity = file_identity(dir);
  if (identity) {
    if (auto known = listings.get(dir, *identity)) return *known;
  }
  auto copies = list_copies(team_folder);
  if (identity) listings.put(dir, *identity, copies);
  return copies;
}

}  // namespace

std::vector<ProjectLock> lock_file_copies(const fs::path& team_folder, std::string_view guide_id) {
  std::vector<ProjectLock> out;
  if (!is_real_dir(locks_dir(team_folder))) return out;
  const auto copies = copies_of_folder(team_folder);
  const auto [first, last] = copies->equal_range(guide_id);
  for (auto it = first; it != last; ++it) {
    if (auto lock = read_lock_file(it->second); lock.ok()) out.push_back(std::move(lock).value());
  }
  return out;
}

namespace {

// The guide's own lock decides while it is in force; otherwise a copy of
// another machine in force does (`copies` is asked only then).
std::optional<ProjectLock> lock_in_force(const std::optional<ProjectLock>& own,
                                         const std::function<std::vector<ProjectLock>()>& copies,
                                         std::string_view machine_id, Timestamp now) {
  if (own && !own->releasing && !own->expired(now)) {
    if (own->machine_id != machine_id) return own;
    return std::nullopt;
  }
  for (ProjectLock& copy : copies()) {
    if (!copy.releasing && copy.machine_id != machine_id && !copy.expired(now)) return std::move(copy);
  }
  return std::nullopt;
}

LockFiles read_all_lock_files(const fs::path& team_folder) {
  LockFiles out;
  auto entries = list_lock_entries(team_folder);
  if (!entries) return out;
  for (const LockEntry& entry : *entries) {
    auto lock = read_lock_file(entry.path);
    if (!lock.ok()) continue;
    const std::string& stem = entry.stem;
    if (is_uuid_text(stem)) {
      out.own.insert_or_assign(stem, std::move(lock).value());
      continue;
    }
    for_each_guide_named(stem, [&](const std::string& id) { out.copies.emplace(id, lock.value()); });
  }
  return out;
}

}  // namespace

std::optional<ProjectLock> current_edit_lock(const fs::path& team_folder, std::string_view guide_id,
                                             std::string_view machine_id, Timestamp now) {
  return lock_in_force(
      read_edit_lock(team_folder, guide_id), [&] { return lock_file_copies(team_folder, guide_id); }, machine_id, now);
}

std::optional<ProjectLock> LockFiles::own_lock(std::string_view guide_id) const {
  auto it = own.find(guide_id);
  if (it == own.end()) return std::nullopt;
  return it->second;
}

std::optional<ProjectLock> LockFiles::current(std::string_view guide_id, std::string_view machine_id,
                                              Timestamp now) const {
  auto listed = [&] {
    std::vector<ProjectLock> out;
    const auto [first, last] = copies.equal_range(guide_id);
    for (auto it = first; it != last; ++it) out.push_back(it->second);
    return out;
  };
  return lock_in_force(own_lock(guide_id), listed, machine_id, now);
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
  if (!entry_exists(lock_file_path(team_folder, guide_id))) return;
  auto lock = read_edit_lock(team_folder, guide_id);
  if (lock && lock->machine_id == machine_id) delete_lock_files(team_folder, guide_id);
}

void remove_own_lock_files(const fs::path& team_folder, std::string_view guide_id, std::string_view machine_id) {
  release_own_edit_lock(team_folder, guide_id, machine_id);
  auto entries = list_lock_entries(team_folder);
  if (!entries) return;
  for (const LockEntry& entry : *entries) {
    if (!is_copy_of(entry, guide_id)) continue;
    auto lock = read_lock_file(entry.path);
    if (lock.ok() && lock.value().machine_id == machine_id) ::unlink(entry.path.c_str());
  }
}

std::map<std::string, ProjectLock> list_lock_files(const fs::path& team_folder) {
  std::map<std::string, ProjectLock> out;
  auto entries = list_lock_entries(team_folder);
  if (!entries) return out;
  for (const LockEntry& entry : *entries) {
    auto id = project_id_from_name(entry.stem);
    // The id goes on to name files and to match others by substring.
    if (!id || !is_uuid_text(*id)) continue;
    auto lock = read_lock_file(entry.path);
    if (!lock.ok()) continue;
    if (entry.stem == *id) {
      out.insert_or_assign(*id, std::move(lock).value());
    } else {
      out.emplace(*id, std::move(lock).value());
    }
  }
  return out;
}

bool clear_finished_release_lock(const fs::path& team_folder, std::string_view guide_id,
                                 std::optional<int32_t> known_version, std::string_view machine_id,
                                 const platform::Clock& clock) {
  auto lock = read_edit_lock(team_folder, guide_id);
  if (!lock || !lock->releasing) return false;
  const bool expired = lock->expired(clock.now());
  if (lock->machine_id == machine_id && !expired) return false;
  if (lock->machine_id != machine_id && !expired && lock->content_version &&
      known_version.value_or(0) < *lock->content_version) {
    return false;
  }
  delete_lock_files(team_folder, guide_id);
  return true;
}

}  // namespace tesmora::collaboration
