#pragma once

// Reading archives of the manifest layout: the manifest, the storage files
// unpacked into a folder of the caller's, the digests checked, and the
// chain of these for the full restore. Archives come from other people and
// other machines: every target stays inside its folder, only regular files
// are written, and an archive whose entries are not what its manifest says
// is refused before anything is written.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "backup/manifest.h"
#include "core/app.h"
#include "util/result.h"

namespace tesmora::backup {

inline constexpr std::string_view kImportProgressEvent = "backup_import_progress";

// Sends backup_import_progress with the fraction clamped to 0..0.98; nothing
// without a target.
void emit_backup_import_progress(core::App* target, float fraction);

// from + (to - from) * k / max(count, 1) in 32-bit floats, at most `to`
// (not a number gives `to`): the progress after k of count items.
float progress_in_window(float from, float to, uint64_t k, uint64_t count);

Result<BackupManifest> read_archive_manifest(const std::filesystem::path& archive);

// `base` joined with the segments of `name` ("\" counts as "/"), leaving out
// empty, ".", ".." and drive segments: the result never leaves `base`.
std::filesystem::path join_archive_path(const std::filesystem::path& base, std::string_view name);

// Which storage entries a reader unpacks and verifies (by their names in
// the archive); every one when empty.
using EntryFilter = std::function<bool(std::string_view name)>;

// Unpacks the storage entries into `destination`, reporting from..to. With
// `listed`, an entry its manifest does not list, or a listed file the
// archive lacks, refuses the archive. With `wanted`, just those entries are
// unpacked (a look inside needs the database alone, a merge what it takes
// in), though every entry is checked. Before anything is
// written, every entry must fit what it can hold: a picture at most
// kMaxPictureEntryBytes, the database at most kMaxDatabaseEntryBytes, no
// two entries may share their bytes, and the files beside the database may
// unpack to at most kMaxInflation times the archive's size (pictures hardly
// deflate).
Status extract_archive(const std::filesystem::path& archive, const std::filesystem::path& destination,
                       core::App* target, float from, float to, const BackupManifest* listed = nullptr,
                       const EntryFilter& wanted = {});

// SQLite's quick check of an archive's database: "The backup's database is
// damaged: <what SQLite found>".
Status check_archive_database(const std::filesystem::path& db_file);

// The digests of the unpacked files; with `wanted`, of those entries alone.
Status verify_archive_integrity(const BackupManifest& manifest, const std::filesystem::path& folder, core::App* target,
                                float from, float to, const EntryFilter& wanted = {});

// What one entry of an archive may hold: a screenshot of the largest screens
// is a few megabytes, a library's database holds text.
inline constexpr uint64_t kMaxPictureEntryBytes = 64ull << 20;
inline constexpr uint64_t kMaxDatabaseEntryBytes = 1ull << 30;
inline constexpr uint64_t kMaxInflation = 16;

// What an archive may be, whatever it holds: its files as counted in its
// central directory, its manifest's size (in all and against its packed
// size), and its database's size against its packed size.
inline constexpr uint64_t kMaxArchiveEntries = 100'000;
inline constexpr uint64_t kMaxManifestBytes = 32ull << 20;
inline constexpr uint64_t kMaxManifestInflation = 20;
inline constexpr uint64_t kManifestInflationAllowance = 1ull << 20;
inline constexpr uint64_t kMaxDatabaseInflation = 64;
inline constexpr uint64_t kDatabaseInflationAllowance = 32ull << 20;

// An unpacked archive's database before any reader uses it: the schema
// (check_archive_schema), SQLite's own check, the statistics dropped from
// the copy, and the rows (check_archive_rows). The copy must be the caller's.
Status check_archive_contents(const std::filesystem::path& db_file);

// Manifest, version, kind, unpacking, verification and the database's
// checks (check_archive_contents), into `staging`: the staged storage folder.
Result<std::filesystem::path> prepare_restore_staging(const std::filesystem::path& archive,
                                                      const std::filesystem::path& staging, core::App* target);

}  // namespace tesmora::backup
