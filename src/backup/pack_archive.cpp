/*
 * Opens an archive for reading, from the zip file to a pool on its unpacked database. open_archive
 * goes from cheap to costly: the manifest, its version and the reader's own check come before a
 * temporary folder is made, and unpacking, verification and the content check come before the
 * database is opened. The resulting OpenedArchive owns both folder and pool, and the pool has to
 * close while the folder still exists.
 */
#include "backup/pack_archive.h"

#include <algorithm>
#include <system_error>

#include "backup/archive_reader.h"
#include "db/pool_settings.h"

namespace tesmora::backup {
namespace fs = std::filesystem;

Result<db::Pool> open_archive_db(const fs::path& db_file) {
  db::PoolOptions options = db::short_lived_pool_options(db_file);
  options.connection.from_elsewhere = true;
  auto pool = db::Pool::open(options);
  if (!pool) return err("Unable to open archive DB: " + pool.error());
  return pool;
}

OpenedArchive::OpenedArchive(TempFolder folder, BackupManifest manifest, db::Pool pool)
    : folder_(std::move(folder)), manifest_(std::move(manifest)), pool_(std::move(pool)) {}

OpenedArchive::~OpenedArchive() { close_pool(); }

void OpenedArchive::close_pool() {
  // The destructor also runs after an earlier close_pool and on an object that was moved from,
  // hence the test.
  if (pool_) pool_.close();
}

Result<OpenedArchive> open_archive(const fs::path& archive, const ArchiveReading& reading) {
  BackupManifest manifest = TRY(read_archive_manifest(archive));
  if (manifest.format_version != 1) {
    return err("Unsupported backup format version " + std::to_string(manifest.format_version) + ".");
  }
  // Calling an empty std::function throws, so a reader without a check is passed over here.
  if (reading.check) TRY(reading.check(manifest));
  TempFolder folder = TRY(TempFolder::create("tesmora-archive-"));
  // Archives come from other machines: an entry its manifest does not list
  // is refused like a damaged one.
  EntryFilter wanted;
  if (reading.only_under) {
    // An empty folder list matches nothing but the database. Names are compared as plain prefixes,
    // so the closing slash matters: "storage/branding" would also take in
    // "storage/branding2/a.png". The folder list is captured by reference, so the filter must not
    // outlive `reading`.
    wanted = [database = std::string(kStoragePrefix) + "tesmora.db",
              &folders = *reading.only_under](std::string_view name) {
      return name == database ||
             std::any_of(folders.begin(), folders.end(), [&](const std::string& f) { return name.starts_with(f); });
    };
  }
  TRY(extract_archive(archive, folder.path(), reading.progress, reading.from, reading.middle, &manifest, wanted));
  // Takes the same filter as the unpacking, since files that were left out are not there to
  // verify.
  TRY(verify_archive_integrity(manifest, folder.path(), reading.progress, reading.middle, reading.to, wanted));
  const fs::path db_file = folder.path() / "storage" / "tesmora.db";
  std::error_code ec;
  // The error_code form does not throw; a failed lookup counts as a missing database.
  if (!fs::is_regular_file(db_file, ec)) return err("Archive is missing storage/tesmora.db.");
  TRY(check_archive_contents(db_file));
  db::Pool pool = TRY(open_archive_db(db_file));
  return OpenedArchive(std::move(folder), std::move(manifest), std::move(pool));
}

}  // namespace tesmora::backup
