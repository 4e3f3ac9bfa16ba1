#include "backup/archive_writer.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <limits>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "util/atomic_file.h"
#include "util/create_folders.h"
#include "util/exit_cleanup.h"
#include "util/folder_claim.h"
#include "util/hash.h"
#include "util/id.h"
#include "util/posix_io.h"
#include "util/step_hook.h"
#include "util/text.h"
#include "util/time.h"
#include "util/zip_entry.h"

namespace tesmora::backup {
namespace fs = std::filesystem;
namespace {

constexpr zip_uint32_t kRegularFile644 = 0100644u << 16;
// Without Zip64 an entry holds less than 4 GiB.
constexpr uint64_t kMaxEntryBytes = std::numeric_limits<uint32_t>::max();
constexpr std::string_view kLargeFile = "Large file option has not been set";

// A database's companion files: the write-ahead log and its index, and the
// rollback journal, which the local database (default journal mode) keeps
// for the length of every write; listed, it would vanish before it is
// hashed and fail the backup.
bool is_database_companion(const fs::path& path) {
  std::string lower = path.string();
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.ends_with("-wal") || lower.ends_with("-shm") || lower.ends_with("-journal");
}

// An entry that went away between being listed and being looked at.
bool vanished(const std::error_code& ec) {
  return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
}

// Walks `folder` (links followed) and hands every regular file to `take`.
// The library is in use while a backup runs: a file or folder that goes
// away while the walk runs is left out, and the files that only exist for
// the length of a write (database companions, temporary files of atomic
// writes) are never listed. A link that leads nowhere fails the walk.
template <typename Take>
Status walk_files(const fs::path& folder, Take take) {
  auto fail = [&](const std::error_code& e) {
    return err("Backup walk failed under " + folder.string() + ": " + e.message());
  };
  std::vector<fs::path> pending{folder};
  for (bool top = true; !pending.empty(); top = false) {
    const fs::path dir = std::move(pending.back());
    pending.pop_back();
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) {
      if (!top && vanished(ec)) continue;
      return fail(ec);
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      const fs::path& path = it->path();
      if (is_database_companion(path) || is_temporary_beside_name(path.filename().string()) ||
          is_archive_work_folder_name(path.filename().string()))
        continue;
      std::error_code sec;
      const fs::file_status st = fs::status(path, sec);  // follows links
      if (sec) {
        std::error_code own;
        (void)fs::symlink_status(path, own);
        if (own && vanished(own)) continue;
        return fail(sec);
      }
      if (st.type() == fs::file_type::directory)
        pending.push_back(path);
      else if (st.type() == fs::file_type::regular)
        TRY(take(path));
    }
    if (ec && !vanished(ec)) return fail(ec);
  }
  return {};
}

// The archive being written and its temporary files: left out of a walk
// of the folder they are written into.
struct Excluded {
  fs::path destination;
  std::string temp_prefix;  // "." + the destination's name + "."
  bool matches(const fs::path& file) const {
    if (destination.empty()) return false;
    if (file.parent_path() != destination.parent_path()) return false;
    const std::string name = file.filename().string();
    return name == destination.filename().string() || name.starts_with(temp_prefix);
  }
};

}  // namespace

Status collect_storage_files(FileList& list, const fs::path& storage_root, const std::optional<fs::path>& destination) {
  std::error_code ec;
  if (!fs::is_directory(storage_root, ec)) return {};
  const fs::path live_db = storage_root / "tesmora.db";
  Excluded excluded;
  if (destination) {
    excluded.destination = fs::absolute(*destination, ec).lexically_normal();
    excluded.temp_prefix = "." + excluded.destination.filename().string() + ".";
  }
  TRY(walk_files(storage_root, [&](const fs::path& file) -> Status {
    if (file == live_db) return {};
    if (excluded.matches(fs::absolute(file, ec).lexically_normal())) return {};
    if (auto rel = storage_relative_name(storage_root, file)) list.push_back({*rel, file});
    return {};
  }));
  // The preset templates are listed even where the walk above could not
  // see them.
  const fs::path templates = storage_root / "branding" / "export_preset_templates";
  if (fs::is_directory(templates, ec)) {
    std::set<std::string> listed;
    for (const auto& f : list) listed.insert(f.relative);
    TRY(walk_files(templates, [&](const fs::path& file) -> Status {
      auto rel = storage_relative_name(storage_root, file);
      if (!rel) return err("Preset template path escapes storage root: " + file.string());
      if (listed.insert(*rel).second) list.push_back({*rel, file});
      return {};
    }));
  }
  std::sort(list.begin(), list.end(),
            [](const StorageFile& a, const StorageFile& b) { return a.relative < b.relative; });
  return {};
}

std::optional<std::string> storage_relative_name(const fs::path& root, const fs::path& path) {
  const std::string r = root.string();
  const std::string p = path.string();
  if (p.size() <= r.size() || p.compare(0, r.size(), r) != 0 || p[r.size()] != '/') return std::nullopt;
  std::string rel = p.substr(r.size() + 1);
  if (!is_valid_utf8(rel)) rel = to_utf8(to_u32(rel));
  std::replace(rel.begin(), rel.end(), '\\', '/');
  return rel;
}

std::string storage_entry_name(std::string_view relative) {
  return std::string(kStoragePrefix) + std::string(relative);
}

std::string remap_step_image_path(std::string_view old_path, std::string_view guide_id) {
  std::string upper(old_path);
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  if (upper == "NONE" || upper.ends_with("/NONE") || upper.ends_with("\\NONE")) return "NONE";
  const auto cut = old_path.find_last_of("/\\");
  std::string name(cut == std::string_view::npos ? old_path : old_path.substr(cut + 1));
  if (name.empty() || name == ".." || name == "." || !is_valid_utf8(name)) name = "image.png";
  return "projects/" + std::string(guide_id) + "/images/" + name;
}

int64_t unix_now_secs(const platform::Clock& clock) { return std::max<int64_t>(0, unix_seconds(clock.now())); }

// ---------------------------------------------------------------------------

namespace {

// A libzip source that streams one file and hashes the bytes as libzip
// takes them; at the end of the file the digest must be the manifest's.
struct FileSource {
  fs::path path;
  std::string expected;
  uint64_t size = 0;
  std::shared_ptr<HeldFile> held;
  int fd = -1;
  off_t offset = 0;
  std::unique_ptr<Sha256Stream> hash;
  zip_error_t error{};
  std::string* failure = nullptr;  // the writer's own message slot
  std::function<void()> finished;

  zip_int64_t fail(int zip_code, int sys_code, std::string message) {
    zip_error_set(&error, zip_code, sys_code);
    if (failure && failure->empty()) *failure = std::move(message);
    return -1;
  }
};

zip_int64_t file_source(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* s = static_cast<FileSource*>(state);
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      s->offset = 0;
      s->fd = s->held ? ::fcntl(s->held->fd(), F_DUPFD_CLOEXEC, 0) : ::open(s->path.c_str(), O_RDONLY | O_CLOEXEC);
      if (s->fd < 0 && errno == ENOENT)
        return s->fail(ZIP_ER_OPEN, errno, "File removed during backup: " + s->path.string());
      if (s->fd < 0) return s->fail(ZIP_ER_OPEN, errno, errno_text(errno));
      s->hash = std::make_unique<Sha256Stream>();
      return 0;
    case ZIP_SOURCE_READ: {
      ssize_t n;
      // At its own offset: a held file's descriptor is shared.
      do {
        n = ::pread(s->fd, data, len, s->offset);
      } while (n < 0 && errno == EINTR);
      if (n < 0) return s->fail(ZIP_ER_READ, errno, errno_text(errno));
      if (n > 0) {
        s->offset += n;
        s->hash->update(std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(n)));
        return n;
      }
      if (to_hex(s->hash->finish()) != s->expected) {
        return s->fail(ZIP_ER_INCONS, 0, "File changed during backup: " + s->path.string());
      }
      if (s->finished) s->finished();
      return 0;
    }
    case ZIP_SOURCE_CLOSE:
      if (s->fd >= 0) ::close(s->fd);
      s->fd = -1;
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = s->size;
      st->valid = ZIP_STAT_SIZE;
      return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&s->error, data, len);
    case ZIP_SOURCE_FREE:
      if (s->fd >= 0) ::close(s->fd);
      zip_error_fini(&s->error);
      delete s;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0); return -1;
  }
}

Status fsync_path(const fs::path& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return err(errno_text(errno));
  const bool ok = ::fsync(fd) == 0;
  const int code = errno;
  ::close(fd);
  if (!ok) return err(errno_text(code));
  return {};
}

// Removes the work folder with the archive and what libzip made beside it.
void remove_temporaries(const fs::path& temp) {
  std::error_code ec;
  fs::remove_all(temp.parent_path(), ec);
}

}  // namespace

HeldFile::~HeldFile() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::pair<std::string, std::shared_ptr<HeldFile>>> hash_file(const fs::path& file, bool hold) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return err(errno_text(errno));
  auto held = std::make_shared<HeldFile>(fd);
  std::string digest = TRY(sha256_fd_hex(fd));
  return std::make_pair(std::move(digest), hold ? std::move(held) : nullptr);
}

bool room_for_open_files(std::size_t count) {
  // What the rest of the program may open meanwhile (sockets, databases,
  // the watcher, libraries).
  constexpr rlim_t kSpare = 512;
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  const rlim_t wanted = static_cast<rlim_t>(count) + kSpare;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted) return false;
    limit.rlim_cur = wanted;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  }
  return true;
}

bool is_archive_work_folder_name(std::string_view name) { return is_mkdtemp_name(name, kArchiveWorkPrefix); }

namespace {

// One writer of the record at a time in this process (a backup and the
// sweep of a start may meet).
std::mutex& record_mutex() {
  static std::mutex mutex;
  return mutex;
}

// The noted folders, oldest first: absolute paths, one a line.
std::vector<fs::path> read_record(const fs::path& record) {
  std::vector<fs::path> out;
  std::ifstream in(record);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line.front() == '/') out.emplace_back(line);
  return out;
}

void write_record(const fs::path& record, const std::vector<fs::path>& folders) {
  std::string text;
  for (const auto& folder : folders) text += folder.string() + "\n";
  std::error_code ec;
  fs::create_directories(record.parent_path(), ec);
  (void)write_file_atomically(record, text);
}

// The most folders the record keeps: the oldest go first.
constexpr std::size_t kMaxRecordedFolders = 64;

}  // namespace

std::optional<fs::path> archive_work_record(const platform::Folders& folders) {
  auto state = folders.state_dir();
  if (!state) return std::nullopt;
  return *state / "archive-work-folders";
}

void note_archive_work_parent(const fs::path& record, const fs::path& parent) {
  std::error_code ec;
  const fs::path folder = fs::absolute(parent, ec).lexically_normal();
  // A name that cannot stand on a line of its own is not noted.
  if (ec || folder.string().find('\n') != std::string::npos) return;
  std::lock_guard hold(record_mutex());
  std::vector<fs::path> folders = read_record(record);
  if (std::find(folders.begin(), folders.end(), folder) != folders.end()) return;
  folders.push_back(folder);
  if (folders.size() > kMaxRecordedFolders)
    folders.erase(folders.begin(), folders.end() - static_cast<std::ptrdiff_t>(kMaxRecordedFolders));
  write_record(record, folders);
}

std::size_t remove_abandoned_archive_work(const fs::path& record) {
  std::lock_guard hold(record_mutex());
  std::size_t removed = 0;
  std::vector<fs::path> kept;
  for (const fs::path& folder : read_record(record)) {
    removed += remove_abandoned_folders(folder, is_archive_work_folder_name);
    // A folder still holding a work folder (a backup running now) stays noted.
    bool holds = false;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end && !holds; it.increment(ec))
      holds = is_archive_work_folder_name(it->path().filename().string());
    if (holds) kept.push_back(folder);
  }
  write_record(record, kept);
  return removed;
}

struct ArchiveWriter::Impl {
  fs::path destination;
  // The archive is written in a folder of its own beside the destination,
  // claimed for the life of the writer: one that a killed run left has no
  // claim, and the next start removes it.
  std::optional<ClaimedFolder> work;
  fs::path temp;
  zip_t* archive = nullptr;
  std::vector<std::unique_ptr<std::string>> held;  // bytes of add_bytes until commit
  std::string failure;
  std::size_t files = 0;
  std::size_t stored = 0;
  std::unique_ptr<exit_cleanup::Guard> cleanup;
};

ArchiveWriter::ArchiveWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

ArchiveWriter::~ArchiveWriter() {
  if (impl_->archive) zip_discard(impl_->archive);
  remove_temporaries(impl_->temp);
}

Result<std::unique_ptr<ArchiveWriter>> ArchiveWriter::create(const fs::path& destination,
                                                             const std::optional<fs::path>& work_record) {
  auto impl = std::make_unique<Impl>();
  impl->destination = destination;
  // A folder there could never be replaced by the archive.
  std::error_code ec;
  if (fs::is_directory(fs::symlink_status(destination, ec))) return err(errno_text(EISDIR));
  if (work_record) note_archive_work_parent(*work_record, destination.parent_path());
  auto work = make_claimed_folder(destination.parent_path(), kArchiveWorkPrefix);
  if (!work) return work.release_error();
  impl->work.emplace(std::move(work).value());
  // libzip writes the archive under this name plus ".XXXXXX", then renames
  // it: a short name of its own, which fits however long the destination's is.
  impl->temp = impl->work->path / "archive.zip";
  // Made now, so that a failure to write here shows before any work.
  int fd = ::open(impl->temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    const int code = errno;
    remove_temporaries(impl->temp);
    return err(errno_text(code));
  }
  ::close(fd);
  impl->cleanup = std::make_unique<exit_cleanup::Guard>([temp = impl->temp] { remove_temporaries(temp); });
  int code = 0;
  impl->archive = zip_open(impl->temp.c_str(), ZIP_TRUNCATE, &code);
  if (!impl->archive) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    remove_temporaries(impl->temp);
    return err(text);
  }
  return std::unique_ptr<ArchiveWriter>(new ArchiveWriter(std::move(impl)));
}

Result<std::unique_ptr<ArchiveWriter>> ArchiveWriter::create_retrying(const fs::path& destination,
                                                                      const std::optional<fs::path>& work_record) {
  for (int attempt = 1;; ++attempt) {
    auto created = create(destination, work_record);
    if (created) return created;
    if (attempt == 5) {
      return err("Failed to create ZIP file at " + destination.string() +
                 " after multiple attempts: " + created.error());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100 * attempt));
  }
}

namespace {

Status set_entry_options(zip_t* archive, zip_int64_t index) {
  const auto i = static_cast<zip_uint64_t>(index);
  if (!set_zip_entry_method_and_time(archive, i, ZIP_CM_DEFLATE, 6) ||
      zip_file_set_external_attributes(archive, i, 0, ZIP_OPSYS_UNIX, kRegularFile644) != 0) {
    return err(zip_strerror(archive));
  }
  return {};
}

std::string entry_name(std::string_view name) {
  std::string out(name);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

}  // namespace

Status ArchiveWriter::add_bytes(std::string_view name, std::string bytes) {
  if (bytes.size() > kMaxEntryBytes) return err(std::string(kLargeFile));
  auto& held = impl_->held.emplace_back(std::make_unique<std::string>(std::move(bytes)));
  zip_source_t* source = zip_source_buffer(impl_->archive, held->data(), held->size(), 0);
  if (!source) return err(zip_strerror(impl_->archive));
  zip_int64_t index = zip_file_add(impl_->archive, entry_name(name).c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);
    return err(zip_strerror(impl_->archive));
  }
  return set_entry_options(impl_->archive, index);
}

Status ArchiveWriter::add_file(std::string_view name, const fs::path& file, std::string sha256_hex,
                               std::shared_ptr<HeldFile> held) {
  struct stat st {};
  if ((held ? ::fstat(held->fd(), &st) : ::stat(file.c_str(), &st)) != 0) return err(errno_text(errno));
  if (static_cast<uint64_t>(st.st_size) > kMaxEntryBytes) return err(std::string(kLargeFile));
  auto* state = new FileSource;
  state->path = file;
  state->held = std::move(held);
  state->expected = std::move(sha256_hex);
  state->size = static_cast<uint64_t>(st.st_size);
  state->failure = &impl_->failure;
  zip_error_init(&state->error);
  const std::size_t k = ++impl_->files;
  state->finished = [this, k] {
    impl_->stored = k;
    if (stored_) stored_(k);
  };
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_function_create(&file_source, state, &error);
  zip_error_fini(&error);
  if (!source) {
    zip_error_fini(&state->error);
    delete state;
    return err(zip_strerror(impl_->archive));
  }
  zip_int64_t index = zip_file_add(impl_->archive, entry_name(name).c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);
    return err(zip_strerror(impl_->archive));
  }
  return set_entry_options(impl_->archive, index);
}

Status ArchiveWriter::commit() {
  if (zip_close(impl_->archive) != 0) {
    zip_error_t* error = zip_get_error(impl_->archive);
    const bool system = zip_error_system_type(error) == ZIP_ET_SYS;
    std::string text = !impl_->failure.empty() ? impl_->failure
                       : system ? "Cannot write the archive in " + impl_->destination.parent_path().string() + ": " +
                                      errno_text(zip_error_code_system(error))
                                : std::string(zip_strerror(impl_->archive));
    zip_discard(impl_->archive);
    impl_->archive = nullptr;
    return err(text);
  }
  impl_->archive = nullptr;
  impl_->held.clear();
  // On disk before it replaces the previous archive, and the rename itself
  // on disk before success is reported.
  TRY(fsync_path(impl_->temp, O_RDONLY));
  reach_step("archive written");
  std::error_code ec;
  fs::rename(impl_->temp, impl_->destination, ec);
  if (ec) return err("Cannot put the archive in place at " + impl_->destination.string() + ": " + ec.message());
  (void)fsync_path(impl_->destination.parent_path(), O_RDONLY | O_DIRECTORY);
  remove_temporaries(impl_->temp);
  return {};
}

// ---------------------------------------------------------------------------

Status write_archive_zip(const ArchiveRequest& request, const platform::Clock& clock) {
  FileList work{{"tesmora.db", request.snapshot}};
  work.insert(work.end(), request.files.begin(), request.files.end());
  BackupManifest manifest;
  for (const auto& item : work) {
    manifest.entries.push_back({storage_entry_name(item.relative), TRY(sha256_file_hex(item.path))});
  }
  manifest.exported_at_unix_secs = unix_now_secs(clock);
  manifest.exporter_app_semver = request.version;
  manifest.archive_kind = request.kind;
  manifest.collaboration_version = request.collaboration_version;
  manifest.collaboration_step_count = request.collaboration_step_count;
  const std::string text = backup_manifest_to_pretty_json(manifest);

  const fs::path parent = request.destination.parent_path();
  if (parent.empty() || !request.destination.has_filename()) return err("Invalid ZIP path.");
  TRY(create_folders(parent));
  std::unique_ptr<ArchiveWriter> writer = TRY(ArchiveWriter::create_retrying(request.destination, request.work_record));
  TRY(writer->add_bytes(kManifestName, text));
  for (std::size_t i = 0; i < work.size(); ++i) {
    TRY(writer->add_file(manifest.entries[i].path, work[i].path, manifest.entries[i].sha256_hex));
  }
  return writer->commit();
}

}  // namespace tesmora::backup
