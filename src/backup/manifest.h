#pragma once

// The archive layout shared by full backups and the guide and preset packs:
// a zip whose first entry "tesmora_backup_manifest.json" lists every other
// entry ("storage/" + a path relative to the storage folder) with the
// SHA-256 of its bytes. This file holds the manifest record, its text and
// the rules every reader applies.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace tesmora::backup {

inline constexpr std::string_view kManifestName = "tesmora_backup_manifest.json";
inline constexpr std::string_view kStoragePrefix = "storage/";

enum class ArchiveKind { FullBackup, GuidePack, PresetPack };

// "full_backup", "guide_pack", "preset_pack"
std::string_view archive_kind_name(ArchiveKind kind);

struct ManifestEntry {
  std::string path;  // "storage/" + the relative path
  std::string sha256_hex;
  bool operator==(const ManifestEntry&) const = default;
};

struct BackupManifest {
  uint32_t format_version = 1;
  int64_t exported_at_unix_secs = 0;
  std::string exporter_app_semver;
  std::vector<ManifestEntry> entries;
  ArchiveKind archive_kind = ArchiveKind::FullBackup;
  std::optional<uint32_t> collaboration_version;
  std::optional<uint32_t> collaboration_step_count;
};

// The file's digest as 64 lower-case hexadecimal digits, read in 64 KiB
// chunks; the I/O error's text on failure.
Result<std::string> sha256_file_hex(const std::filesystem::path& file);
// The same for an open file, read from its current offset to its end.
Result<std::string> sha256_fd_hex(int fd);

// The manifest as two-space indented JSON, all seven keys in order, no
// final line break.
std::string backup_manifest_to_pretty_json(const BackupManifest& manifest);

// Reads a manifest by the readers' rules: exact keys, unknown keys skipped,
// a repeated key refused, the array forms accepted, integers of the stated
// widths only. The error is the JSON reader's message.
Result<BackupManifest> parse_backup_manifest(std::string_view text);

}  // namespace tesmora::backup
