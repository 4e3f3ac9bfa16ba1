/*
 * Takes a ZIP archive apart in stages that rest on each other: the manifest is read and held to
 * its limits, the entries are examined before the first is written, the written files are hashed
 * against the manifest, and the database is checked last. prepare_restore_staging runs the whole
 * chain. Callers may also run stages singly, and a filter given to the verification must then pass
 * no more than the one given to the unpacking. The stages share nothing but the folder, and a
 * stage that fails leaves there what it had written.
 */
#include "backup/archive_reader.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

#include "backup/archive_rows.h"
#include "backup/archive_schema.h"
#include "db/database_error.h"
#include "db/foreign_database.h"
#include "util/create_folders.h"
#include "util/f32_text.h"
#include "util/posix_io.h"
#include "util/text.h"

namespace tesmora::backup {
namespace fs = std::filesystem;
namespace {

// The message of a libzip error in the form the archive operations give.
std::string zip_error_text(zip_error_t* error) {
  // A system error carries an errno, whose text says more than libzip's own code would.
  if (zip_error_system_type(error) == ZIP_ET_SYS) return errno_text(zip_error_code_system(error));
  const std::string detail = zip_error_strerror(error);
  switch (zip_error_code_zip(error)) {
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS:
    case ZIP_ER_CRC:
    case ZIP_ER_EOF: return "invalid Zip archive: " + detail;
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_ENCRNOTSUPP: return "its files are encrypted, which Tesmora's archives never are";
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_MULTIDISK: return "unsupported Zip archive: " + detail;
    case ZIP_ER_NOENT: return "specified file not found in archive";
    default: return detail;
  }
}

// zip_discard closes without writing anything back, which suits archives opened read-only.
struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using Zip = std::unique_ptr<zip_t, ZipCloser>;
// An Entry is declared after the Zip it comes from, so that going out of scope closes the entry
// before its archive.
struct EntryCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

// Starts at the last byte, the most significant one: 34 12 (hex) gives 0x12 first, then 0x1234.
// `count` is at most 8, or the high bytes would be shifted out.
uint64_t little_endian(const unsigned char* bytes, int count) {
  uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

// The number of files the archive's end record declares (its ZIP64 record's
// when it has one), read before libzip reads every record of the central
// directory into memory; nullopt when the end is not found as expected (the
// reading that follows says what is wrong).
std::optional<uint64_t> declared_entry_count(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size < 22) return std::nullopt;
  // The end record (22 bytes) ends the file but for a comment of at most
  // 65,535 bytes; a ZIP64 locator (20 bytes) comes right before it.
  const off_t tail = std::min<off_t>(st.st_size, 22 + 65535 + 20);
  std::vector<unsigned char> bytes(static_cast<std::size_t>(tail));
  if (::pread(fd, bytes.data(), bytes.size(), st.st_size - tail) != static_cast<ssize_t>(bytes.size()))
    return std::nullopt;
  // Searches backwards from the last place where 22 bytes still fit, so the signature nearest the
  // end of the file wins. The decrement sits in the condition because `at` is unsigned: with a
  // 22-byte file it starts at 1 and the body sees just 0.
  for (std::size_t at = bytes.size() - 22 + 1; at-- > 0;) {
    if (std::memcmp(&bytes[at], "PK\x05\x06", 4) != 0) continue;
    const uint64_t count = little_endian(&bytes[at + 10], 2);
    // With fewer than 20 bytes in front there is no room for a locator, and the 16-bit count
    // stands.
    if (at < 20 || std::memcmp(&bytes[at - 20], "PK\x06\x07", 4) != 0) return count;
    // The ZIP64 end record, where the locator says it is.
    const uint64_t record = little_endian(&bytes[at - 20 + 8], 8);
    unsigned char zip64[40];
    // The locator and the end record take 42 bytes together, so subtracting 40 from the file size
    // cannot wrap. Adding 40 to `record` instead could, as it comes from the file.
    if (record > static_cast<uint64_t>(st.st_size) - sizeof zip64 ||
        ::pread(fd, zip64, sizeof zip64, static_cast<off_t>(record)) != static_cast<ssize_t>(sizeof zip64) ||
        std::memcmp(zip64, "PK\x06\x06", 4) != 0)
      return std::nullopt;
    return little_endian(&zip64[32], 8);
  }
  return std::nullopt;
}

Error too_many_files() {
  return err(
      fmt::format("The archive holds more than {} files, more than a library of Tesmora's does, so it is not "
                  "used.",
                  with_thousands_separators(kMaxArchiveEntries)));
}

Result<Zip> open_zip(const fs::path& archive) {
  // This descriptor serves the early count alone; libzip opens the archive again by its path.
  int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return err(errno_text(errno));
  const auto declared = declared_entry_count(fd);
  ::close(fd);
  // The manifest beside the files.
  if (declared && *declared > kMaxArchiveEntries + 1) return too_many_files();
  int code = 0;
  zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &code);
  if (!z) {
    // A failed zip_open leaves no archive to ask, so the error is rebuilt from the code. For a
    // system error this also takes errno, so no call that could change it may come in between.
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_text(&error);
    zip_error_fini(&error);
    return err(text);
  }
  Zip zip(z);
  // Counted again from the directory libzip has read, since the early count may have found no end
  // record or a different number.
  if (zip_get_num_entries(z, 0) > static_cast<zip_int64_t>(kMaxArchiveEntries + 1)) return too_many_files();
  return zip;
}

// Entry names and manifest paths are compared in this form, so "storage\a.png" and "storage/a.png"
// are the same file.
std::string normalised(std::string_view name) {
  std::string out(name);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

// A name ending in "/" is a folder entry and does not count: create_inside makes the folders that
// files need, so an empty folder is not reproduced.
bool is_storage_entry(const std::string& name) {
  return name.size() >= kStoragePrefix.size() && name.compare(0, kStoragePrefix.size(), kStoragePrefix) == 0 &&
         name.back() != '/';
}

// The segments join_archive_path keeps.
std::vector<std::string> kept_segments(std::string_view name) {
  std::vector<std::string> out;
  const std::string text = normalised(name);
  std::size_t start = 0;
  // Runs up to and including the end of the text; the empty segment a closing "/" leaves is
  // dropped like the others. "/storage/../C:/a//b.png" keeps "storage", "a" and "b.png". No
  // segment holds a "/", so none can be an absolute path that would replace the base when joined.
  while (start <= text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    const std::string segment = text.substr(start, end - start);
    // A segment such as "C:x" is dropped whole, not just its drive part. The cast is needed
    // because isalpha is undefined for negative values.
    const bool drive = segment.size() >= 2 && std::isalpha(static_cast<unsigned char>(segment[0])) && segment[1] == ':';
    if (!segment.empty() && segment != "." && segment != ".." && !drive) out.push_back(segment);
    start = end + 1;
  }
  return out;
}

// An entry that passed the checks. The index is good for the same open archive only, and `size` is
// the declared size that unpack_entry enforces.
struct Selected {
  zip_uint64_t index;
  std::string name;
  zip_uint64_t size;
};

// Opens (creating as needed) each folder on the way inside `base`, never
// following a link, then creates the file as a new regular file.
Result<int> create_inside(const fs::path& base, const std::vector<std::string>& segments) {
  // `segments` must not be empty, as its last one names the file. One folder descriptor is open at
  // a time, each replacing its parent, and the descriptor returned is the caller's to close.
  int dir = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return err(errno_text(errno));
  for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
    // A folder that is already there is fine. If something else has the name, the openat below
    // fails because of O_DIRECTORY.
    if (::mkdirat(dir, segments[i].c_str(), 0700) != 0 && errno != EEXIST) {
      const int code = errno;
      ::close(dir);
      return err(errno_text(code));
    }
    int next = ::openat(dir, segments[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Kept before close, which may overwrite errno.
    const int code = errno;
    ::close(dir);
    if (next < 0) return err(errno_text(code));
    dir = next;
  }
  // O_NOFOLLOW covers just the last part of a path, which is why the folders above are opened one
  // by one. A file already there is emptied.
  int fd = ::openat(dir, segments.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  const int code = errno;
  ::close(dir);
  if (fd < 0) return err(errno_text(code));
  struct stat st {};
  // O_NOFOLLOW refuses links but not devices or pipes. Asking the descriptor tests the very thing
  // that was opened.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return err("Not a regular file");
  }
  return fd;
}

Status unpack_entry(zip_t* z, const Selected& entry, const fs::path& destination) {
  Entry file(zip_fopen_index(z, entry.index, 0));
  if (!file) return err(zip_error_text(zip_get_error(z)));
  std::vector<std::string> segments = kept_segments(entry.name);
  // create_inside needs at least one segment, so a name that keeps none is passed over without an
  // error.
  if (segments.empty()) return {};
  int fd = TRY(create_inside(destination, segments));
  std::vector<char> buffer(64 * 1024);
  uint64_t written = 0;
  Status status;
  // Reads until libzip reports the end and does not stop at the declared size, since libzip
  // compares the CRC when it reaches the end of the data.
  for (;;) {
    zip_int64_t n = zip_fread(file.get(), buffer.data(), buffer.size());
    if (n < 0) {
      status = err(zip_error_text(zip_file_get_error(file.get())));
      break;
    }
    if (n == 0) break;
    // Counted before the write, so the disk gets at most entry.size bytes, the figure that
    // extract_archive's free-space check added up.
    written += static_cast<uint64_t>(n);
    // Never more than the entry says it holds.
    if (written > entry.size) {
      status = err("Archive entry is larger than it declares: " + entry.name);
      break;
    }
    status = write_all(fd, std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    if (!status) break;
  }
  // close can be the first to report a failed write, so its error counts, but it does not replace
  // an earlier one.
  if (::close(fd) != 0 && status) status = err(errno_text(errno));
  return status;
}

// The manifest's paths, as the unpacking names them.
std::set<std::string> listed_names(const BackupManifest& manifest) {
  std::set<std::string> out;
  for (const auto& e : manifest.entries) out.insert(normalised(e.path));
  return out;
}

// Each file listed once, and no more files than an archive may hold: a
// path listed over and over would be unpacked and hashed over and over.
Status check_manifest_entries(const BackupManifest& manifest) {
  if (manifest.entries.size() > kMaxArchiveEntries) {
    return err(
        fmt::format("The archive's manifest lists more than {} files, more than a library of Tesmora's does, "
                    "so it is not used.",
                    with_thousands_separators(kMaxArchiveEntries)));
  }
  std::set<std::string> listed;
  for (const auto& e : manifest.entries) {
    if (e.path == kManifestName) continue;
    // Compared after normalising, so a path listed once with "\" and once with "/" is a duplicate
    // too.
    if (!listed.insert(normalised(e.path)).second) return err("The manifest lists " + e.path + " more than once.");
  }
  return {};
}

}  // namespace

Status check_archive_database(const fs::path& db_file) {
  auto damaged = [](std::string_view what) {
    return err("The backup's database is damaged: " + std::string(db::sqlite_message_of(what)));
  };
  auto conn = db::open_foreign_database(db_file, false);
  if (!conn) return damaged(conn.error());
  // SQLite answers with the single row "ok" or with rows that describe problems. Only the first
  // row is read, and no row at all gives an empty text, which counts as damaged.
  auto stmt = (*conn)->prepare("PRAGMA quick_check");
  if (!stmt) return damaged(stmt.error());
  auto row = stmt->step();
  if (!row) return damaged(row.error());
  const std::string result = *row ? std::string(stmt->column_text(0)) : std::string();
  if (result != "ok") return damaged(result);
  return {};
}

float progress_in_window(float from, float to, uint64_t k, uint64_t count) {
  // For the window 0.08 to 0.42, item 1 of 2 gives 0.5 * 0.34 + 0.08 = 0.25. A count of 0 divides
  // by 1.
  const float v = (static_cast<float>(k) / static_cast<float>(std::max<uint64_t>(count, 1))) * (to - from) + from;
  // The test for not-a-number must come first, since std::min would hand such a `v` through. The
  // minimum catches rounding that ends just above `to`.
  return std::isnan(v) ? to : std::min(v, to);
}

void emit_backup_import_progress(core::App* target, float fraction) {
  if (!target) return;
  // The order of the arguments matters: std::max returns its first one when the comparison fails,
  // so a fraction that is not a number becomes 0.
  const float value = std::min(std::max(0.0f, fraction), 0.98f);
  (void)target->emit(kImportProgressEvent, f32_json(value));
}

Result<BackupManifest> read_archive_manifest(const fs::path& archive) {
  Zip z = TRY(open_zip(archive));
  // The name is matched as the raw bytes stored in the archive, so a manifest in a subfolder is
  // not found.
  zip_int64_t index = zip_name_locate(z.get(), std::string(kManifestName).c_str(), ZIP_FL_ENC_RAW);
  if (index < 0) return err("Backup ZIP is missing tesmora_backup_manifest.json.");
  zip_stat_t st;
  if (zip_stat_index(z.get(), static_cast<zip_uint64_t>(index), 0, &st) != 0) {
    return err("Backup ZIP is missing tesmora_backup_manifest.json.");
  }
  Entry file(zip_fopen_index(z.get(), static_cast<zip_uint64_t>(index), 0));
  if (!file) {
    return err(std::string("The archive's ") + std::string(kManifestName) +
               " cannot be read: " + zip_error_text(zip_get_error(z.get())) + ".");
  }
  // A manifest is about 200 bytes per file, whose digest and name deflate
  // little: one larger than the most files allow, or that deflates far
  // better than digests do (the same lines over and over), is not read.
  const bool compressed_known = (st.valid & ZIP_STAT_COMP_SIZE) != 0;
  // A manifest packed to 10 KiB may unpack to 20 * 10 KiB + 1 MiB, which is 1,253,376 bytes. The
  // fixed allowance keeps small manifests that deflate well from being refused. This comes before
  // the buffer below, which is as large as the entry declares.
  if (st.size > kMaxManifestBytes ||
      (compressed_known && st.size > kMaxManifestInflation * st.comp_size + kManifestInflationAllowance))
    return err("Invalid manifest: the manifest is too large");
  std::string text(st.size, '\0');
  zip_int64_t n = zip_fread(file.get(), text.data(), text.size());
  if (n < 0) return err(zip_error_text(zip_file_get_error(file.get())));
  // Cut to what was read, so that no padding zeros reach the parser.
  text.resize(static_cast<std::size_t>(n));
  auto manifest = parse_backup_manifest(text);
  if (!manifest) return err("Invalid manifest: " + manifest.error());
  TRY(check_manifest_entries(*manifest));
  return manifest;
}

// Uses the same segments as unpack_entry, so the verification looks for a file exactly where the
// unpacking put it.
fs::path join_archive_path(const fs::path& base, std::string_view name) {
  fs::path out = base;
  for (const auto& segment : kept_segments(name)) out /= segment;
  return out;
}

namespace {

// A picture of a guide: storage/projects/<guide>/images/<name>.
bool is_picture_entry(const std::string& name) {
  const std::string projects = std::string(kStoragePrefix) + "projects/";
  if (!name.starts_with(projects)) return false;
  // The search starts behind the prefix, so it finds the "/" that ends the guide's folder name,
  // and the 8 characters from there must be "/images/". Files in folders below images count as
  // pictures too.
  const std::size_t guide_end = name.find('/', projects.size());
  return guide_end != std::string::npos && name.compare(guide_end, 8, "/images/") == 0;
}

// A size exactly at the limit passes. Other storage files have no limit of their own here and are
// held by the sum in extract_archive.
Status check_entry_size(const std::string& name, uint64_t size) {
  const std::string database = std::string(kStoragePrefix) + "tesmora.db";
  if (name == database && size > kMaxDatabaseEntryBytes)
    return err("The archive's " + name +
               " is larger than a library's database can be (over 1 GiB), so the archive is not used.");
  if (is_picture_entry(name) && size > kMaxPictureEntryBytes)
    return err("The archive's " + name + " is larger than a picture can be (over 64 MiB), so the archive is not used.");
  return {};
}

}  // namespace

Status extract_archive(const fs::path& archive, const fs::path& destination, core::App* target, float from, float to,
                       const BackupManifest* listed, const EntryFilter& wanted) {
  // The folder must exist before the free-space question and before create_inside, which opens its
  // base but does not create it.
  TRY(create_folders(destination));
  Zip z = TRY(open_zip(archive));
  const std::set<std::string> names = listed ? listed_names(*listed) : std::set<std::string>{};

  // Every entry is looked at before the first file is written.
  std::vector<Selected> selected;
  std::set<std::string> present;
  uint64_t declared = 0;
  // Every entry's bytes are its own: records that point at the same bytes
  // claim, together, more than the file holds.
  uint64_t compressed = 0, beside_database = 0;
  // When the size cannot be read, the checks that compare with it are skipped.
  std::error_code size_ec;
  const uint64_t archive_size = fs::file_size(archive, size_ec);
  const std::string database = std::string(kStoragePrefix) + "tesmora.db";
  const zip_int64_t count = zip_get_num_entries(z.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t st;
    if (zip_stat_index(z.get(), index, 0, &st) != 0) return err(zip_error_text(zip_get_error(z.get())));
    const std::string name = normalised(st.name);
    // Opened just to see that it can be: an encrypted entry or an unsupported compression is found
    // here, before anything is written.
    Entry probe(zip_fopen_index(z.get(), index, 0));
    if (!probe)
      return err("The archive's " + name + " cannot be read: " + zip_error_text(zip_get_error(z.get())) + ".");
    // Noted ahead of the filters below, so a listed file counts as present even if it is not
    // wanted or lies outside storage.
    present.insert(name);
    // In an archive of 1,000 bytes, two entries that each claim the same 600 add up to 1,200 and
    // are refused.
    compressed += (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    if (!size_ec && compressed > archive_size)
      return err("The archive's entries share their bytes, so it is not used.");
    // The database is left out because it may deflate far better than pictures and has its own
    // limits below.
    if (name != database) beside_database += st.size;
    // Entries outside storage are neither unpacked nor refused, even when the manifest does not
    // list them.
    if (name == kManifestName || !is_storage_entry(name)) continue;
    zip_uint8_t os = 0;
    zip_uint32_t attributes = 0;
    // Archives made on Unix keep the file mode in the upper 16 bits: 0xA1FF0000 gives 0xA1FF,
    // octal 120777, a symbolic link.
    if (zip_file_get_external_attributes(z.get(), index, 0, &os, &attributes) == 0 && os == ZIP_OPSYS_UNIX &&
        S_ISLNK(attributes >> 16)) {
      return err("Archive holds a link entry: " + name);
    }
    if (listed && !names.contains(name)) return err("Archive holds an entry not listed in its manifest: " + name);
    TRY(check_entry_size(name, st.size));
    // A database packed to 1 MiB may unpack to 64 * 1 + 32 = 96 MiB.
    if (name == database && (st.valid & ZIP_STAT_COMP_SIZE) &&
        st.size > kMaxDatabaseInflation * st.comp_size + kDatabaseInflationAllowance) {
      return err(
          fmt::format("The archive's {} would unpack to more than {} times its packed size, far more than a "
                      "library's database does, so the archive is not used.",
                      name, kMaxDatabaseInflation));
    }
    // The filter comes after the checks, so unwanted entries are still examined, but `declared`
    // adds up only what will be written.
    if (wanted && !wanted(name)) continue;
    selected.push_back({index, name, st.size});
    declared += st.size;
  }
  // An archive of 10 MiB may hold 16 * 10 + 64 = 224 MiB beside its database.
  if (!size_ec && beside_database > kMaxInflation * archive_size + kMaxPictureEntryBytes) {
    return err(
        fmt::format("The archive's files would unpack to more than {} times its size, far more than pictures "
                    "can, so the archive is not used.",
                    kMaxInflation));
  }
  // Every listed file must be there, as the central directory says, before
  // a byte is unpacked.
  for (const std::string& name : names)
    if (name != kManifestName && !present.contains(name))
      return err("The archive lacks " + name + ", which its manifest lists.");
  struct statvfs fs_info {};
  // f_bavail counts units of f_frsize that ordinary users may take. If statvfs fails the check is
  // skipped, and a full disk shows as a write error instead.
  if (::statvfs(destination.c_str(), &fs_info) == 0 &&
      declared > static_cast<uint64_t>(fs_info.f_bavail) * fs_info.f_frsize) {
    return err("Not enough free disk space to unpack the archive.");
  }
  for (std::size_t k = 0; k < selected.size(); ++k) {
    TRY(unpack_entry(z.get(), selected[k], destination));
    // k + 1 makes the last file report exactly the end of the window; with nothing selected no
    // progress is sent.
    emit_backup_import_progress(target, progress_in_window(from, to, k + 1, selected.size()));
  }
  return {};
}

Status verify_archive_integrity(const BackupManifest& manifest, const fs::path& folder, core::App* target, float from,
                                float to, const EntryFilter& wanted) {
  // Points into the caller's manifest, which stays unchanged for the whole call.
  std::vector<const ManifestEntry*> entries;
  // Each file once (read_archive_manifest refuses a manifest that lists one
  // twice; checked again for a manifest from elsewhere).
  TRY(check_manifest_entries(manifest));
  for (const auto& e : manifest.entries) {
    if (e.path == kManifestName) continue;
    // The filter gets the normalised name, as in extract_archive, so the same filter picks the
    // same files in each.
    if (wanted && !wanted(normalised(e.path))) continue;
    entries.push_back(&e);
  }
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const ManifestEntry& e = *entries[k];
    // The unpacking writes storage entries alone, so a path listed elsewhere could not be checked
    // and fails the whole archive.
    if (e.path.size() < kStoragePrefix.size() || e.path.compare(0, kStoragePrefix.size(), kStoragePrefix) != 0) {
      return err("Manifest lists unexpected archive path " + e.path);
    }
    const fs::path file = join_archive_path(folder, e.path);
    std::error_code ec;
    // Does not follow links, and a status that cannot be read counts as missing too.
    if (!fs::exists(fs::symlink_status(file, ec)))
      return err("The archive lacks " + e.path + ", which its manifest lists.");
    auto hashed = sha256_file_hex(file);
    if (!hashed) return err("Could not read " + e.path + " of the archive: " + hashed.error());
    const std::string digest = std::move(hashed).value();
    // Compared as text, so the letter case of the hex digits counts.
    if (digest != e.sha256_hex) return err("Integrity check failed for " + e.path + ".");
    emit_backup_import_progress(target, progress_in_window(from, to, k + 1, entries.size()));
  }
  return {};
}

// Dropping the statistics changes the file, so the digests must be verified before this runs:
// afterwards the database may no longer match its manifest.
Status check_archive_contents(const fs::path& db_file) {
  TRY(check_archive_schema(db_file));
  TRY(check_archive_database(db_file));
  // SQLite would plan every query of the copy by statistics from elsewhere.
  if (auto dropped = db::drop_statistics(db_file); !dropped)
    return err("The backup's database is damaged: " + dropped.error());
  return check_archive_rows(db_file);
}

Result<fs::path> prepare_restore_staging(const fs::path& archive, const fs::path& staging, core::App* target) {
  emit_backup_import_progress(target, 0.03f);
  const BackupManifest manifest = TRY(read_archive_manifest(archive));
  // Version and kind are settled from the manifest alone, before anything is written to the
  // staging folder.
  if (manifest.format_version != 1) {
    return err("Unsupported backup format version " + std::to_string(manifest.format_version) + ".");
  }
  // A pack holds a part of a library: restored, it would replace the whole.
  if (manifest.archive_kind != ArchiveKind::FullBackup) return err("This archive is not a full backup.");
  emit_backup_import_progress(target, 0.08f);
  TRY(extract_archive(archive, staging, target, 0.08f, 0.42f, &manifest));
  TRY(verify_archive_integrity(manifest, staging, target, 0.42f, 0.62f));
  const fs::path staged = staging / "storage";
  std::error_code ec;
  // An error while asking counts as missing, as these calls then return false.
  if (!fs::is_directory(staged, ec) || !fs::is_regular_file(staged / "tesmora.db", ec)) {
    return err("Backup is missing storage/tesmora.db.");
  }
  // What a restore puts in place must be data the program made: no view or
  // trigger of the archive's acts afterwards, and the program can open it.
  // Checked first, since SQLite's own check computes what the schema says.
  TRY(check_archive_contents(staged / "tesmora.db"));
  emit_backup_import_progress(target, 0.64f);
  // If the path cannot be resolved, the path as built is returned, as the files behind it have
  // already passed.
  fs::path canonical = fs::canonical(staged, ec);
  return ec ? staged : canonical;
}

}  // namespace tesmora::backup
