#pragma once

// Writing archives of the manifest layout: the storage walk, entry names,
// and a zip file written beside its destination and renamed over it only
// when complete, so a failed backup never destroys the previous one. The
// bytes of every stored file are hashed as they are stored and must match
// the digest the manifest already holds.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backup/manifest.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "util/result.h"

namespace tesmora::backup {

// The folder an archive is written in, beside its destination, until it is
// renamed into place: ".tesmora-archive-" and six characters of mkdtemp's.
inline constexpr std::string_view kArchiveWorkPrefix = ".tesmora-archive-";
bool is_archive_work_folder_name(std::string_view name);

// The record of the folders archives were written in ("archive-work-folders"
// in the state folder): a writer notes its folder there before it makes its
// work folder, and a start removes the work folders that killed runs left,
// wherever they were made (a manual backup's destination is any folder).
std::optional<std::filesystem::path> archive_work_record(const platform::Folders& folders);
void note_archive_work_parent(const std::filesystem::path& record, const std::filesystem::path& parent);
// Removes what killed runs left in every noted folder, and forgets the
// folders that hold no work folder any more: how many it removed.
std::size_t remove_abandoned_archive_work(const std::filesystem::path& record);

// A file held open from its hashing to its writing: removed, or replaced
// through a rename, meanwhile (a step deleted, a screenshot masked), the
// archive still gets the bytes that were hashed.
class HeldFile {
 public:
  explicit HeldFile(int fd) : fd_(fd) {}
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// The file's SHA-256 as hex, and the file held open when `hold`.
Result<std::pair<std::string, std::shared_ptr<HeldFile>>> hash_file(const std::filesystem::path& file, bool hold);

// Makes room for `count` more open files, raising this process's soft limit
// within its hard one: whether there is room.
bool room_for_open_files(std::size_t count);

struct StorageFile {
  std::string relative;  // "/" between segments, relative to the storage root
  std::filesystem::path path;
  std::shared_ptr<HeldFile> held;  // set by a backup's hashing, when it could
};
using FileList = std::vector<StorageFile>;

// Every file of the storage root that a full backup holds, appended to
// `list`, which is then sorted by the bytes of the relative name. Leaves out
// the live tesmora.db at the root, "-wal", "-shm" and "-journal" files, and the archive
// being written with its temporary files (`destination`, when it lies in
// the tree). Links are followed.
Status collect_storage_files(FileList& list, const std::filesystem::path& storage_root,
                             const std::optional<std::filesystem::path>& destination = std::nullopt);

// The path of `path` under `root` as UTF-8 text (invalid bytes replaced)
// with "/" between segments; none when it does not lie under `root`.
std::optional<std::string> storage_relative_name(const std::filesystem::path& root, const std::filesystem::path& path);

// "storage/" + relative.
std::string storage_entry_name(std::string_view relative);

// A step's image path once the step belongs to guide `guide_id`.
std::string remap_step_image_path(std::string_view old_path, std::string_view guide_id);

// Whole seconds since 1970; 0 for an earlier clock.
int64_t unix_now_secs(const platform::Clock& clock);

// One archive being written. Entries are stored when commit() runs, in the
// order they were added: deflate level 6, dated 1980-01-01 00:00:00, mode
// 100644, no Zip64.
class ArchiveWriter {
 public:
  // Called as each stored file is finished (k counts from 1).
  using Stored = std::function<void(std::size_t k)>;

  // A new archive for `destination`, whose parent folder must exist; it is
  // written in a claimed work folder beside it (kArchiveWorkPrefix).
  // With `work_record`, the folder is noted there first.
  static Result<std::unique_ptr<ArchiveWriter>> create(
      const std::filesystem::path& destination, const std::optional<std::filesystem::path>& work_record = std::nullopt);
  // create, tried five times with 100, 200, 300 and 400 ms between; then
  // "Failed to create ZIP file at <destination> after multiple attempts:
  // <the last error>".
  static Result<std::unique_ptr<ArchiveWriter>> create_retrying(
      const std::filesystem::path& destination, const std::optional<std::filesystem::path>& work_record = std::nullopt);
  ~ArchiveWriter();  // discards an archive that was not committed
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  Status add_bytes(std::string_view name, std::string bytes);
  // The file is read when the archive is committed; its bytes must hash to
  // `sha256_hex`, else the commit fails with "File changed during backup: "
  // + the file's path. With `held`, the bytes are read from it.
  Status add_file(std::string_view name, const std::filesystem::path& file, std::string sha256_hex,
                  std::shared_ptr<HeldFile> held = nullptr);
  // Called once per stored file, in order, while commit() runs.
  void on_stored(Stored stored) { stored_ = std::move(stored); }
  // Writes the archive, flushes it to disk and renames it over the
  // destination. On failure the destination is as it was.
  Status commit();

 private:
  struct Impl;
  explicit ArchiveWriter(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  Stored stored_;
};

// A whole archive from a snapshot and files (the packs): "storage/tesmora.db"
// first, then the files in the given order, each hashed first.
struct ArchiveRequest {
  std::filesystem::path snapshot;
  FileList files;
  std::filesystem::path destination;
  std::string version;
  ArchiveKind kind = ArchiveKind::GuidePack;
  std::optional<uint32_t> collaboration_version;
  std::optional<uint32_t> collaboration_step_count;
  std::optional<std::filesystem::path> work_record;  // archive_work_record
};
Status write_archive_zip(const ArchiveRequest& request, const platform::Clock& clock);

}  // namespace tesmora::backup
