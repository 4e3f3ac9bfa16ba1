/*
 * Converts the manifest record to JSON text and back, and computes the SHA-256 digests that its
 * entries carry. Reading starts in parse_backup_manifest: a depth check, then a parse whose
 * callback refuses repeated keys, then read_manifest, which walks the finished tree through small
 * typed readers. Those readers report a wrong shape by throwing ShapeError, and
 * parse_backup_manifest turns that and the JSON library's own exceptions into an error result, so
 * the readers must run inside its try block.
 */
#include "backup/manifest.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <set>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "util/hash.h"
#include "util/json_depth.h"
#include "util/json_type_error.h"
#include "util/posix_io.h"

namespace tesmora::backup {
namespace {

// Read into an object that finds keys by search tree: an ordered object
// looks each key up in a list, so a manifest of many keys took minutes.
using Json = nlohmann::json;

// A manifest of the wrong shape; the message says what and where.
struct ShapeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Being noreturn, this lets a reader such as read_i64 end with the call and no return value after
// it.
[[noreturn]] void wrong_type(const Json& value, std::string_view expected, std::string_view key) {
  throw ShapeError("invalid type: " + describe_json_value(value) + ", expected " + std::string(expected) + " for `" +
                   std::string(key) + "`");
}

// A number written with a fraction, such as 1.0, is a float to the parser and fails as a wrong
// type, while -1 and 4294967296 are integers and fail as out of range.
uint32_t read_u32(const Json& value, std::string_view key) {
  if (!value.is_number_integer()) wrong_type(value, "u32", key);
  if (!value.is_number_unsigned() || value.get<uint64_t>() > std::numeric_limits<uint32_t>::max()) {
    throw ShapeError("invalid value: integer `" + value.dump() + "`, expected u32 for `" + std::string(key) + "`");
  }
  return static_cast<uint32_t>(value.get<uint64_t>());
}

// The parser stores a non-negative integer as unsigned and a negative one as signed, so both forms
// are handled. 9223372036854775808 fits the unsigned form but is one above the int64_t maximum;
// without the comparison the cast would turn it negative.
int64_t read_i64(const Json& value, std::string_view key) {
  if (value.is_number_unsigned()) {
    if (value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      throw ShapeError("invalid value: integer `" + value.dump() + "`, expected i64 for `" + std::string(key) + "`");
    }
    return static_cast<int64_t>(value.get<uint64_t>());
  }
  if (value.is_number_integer()) return value.get<int64_t>();
  wrong_type(value, "i64", key);
}

std::string read_string(const Json& value, std::string_view key) {
  if (!value.is_string()) wrong_type(value, "a string", key);
  return value.get<std::string>();
}

// An explicit null gives the same empty value as a key that is left out.
std::optional<uint32_t> read_optional_u32(const Json& value, std::string_view key) {
  if (value.is_null()) return std::nullopt;
  return read_u32(value, key);
}

ArchiveKind kind_from_name(const std::string& name) {
  if (name == "full_backup") return ArchiveKind::FullBackup;
  if (name == "guide_pack") return ArchiveKind::GuidePack;
  if (name == "preset_pack") return ArchiveKind::PresetPack;
  throw ShapeError("unknown variant `" + name + "`, expected one of `full_backup`, `guide_pack`, `preset_pack`");
}

// Accepts "guide_pack" as well as {"guide_pack": null}. A null in place of the kind is refused,
// although leaving the kind out is allowed.
ArchiveKind read_kind(const Json& value) {
  if (value.is_string()) return kind_from_name(value.get<std::string>());
  // The kind as an object holding only its name, with null as the value.
  if (value.is_object() && value.size() == 1 && value.begin().value().is_null()) {
    return kind_from_name(value.begin().key());
  }
  wrong_type(value, "enum ArchiveKind", "archiveKind");
}

// An entry is either an object with both keys or a two-element array, path first and digest
// second.
ManifestEntry read_entry(const Json& value) {
  if (value.is_array()) {
    if (value.size() != 2)
      throw ShapeError("invalid length " + std::to_string(value.size()) +
                       ", expected struct ManifestEntry with 2 elements");
    return {read_string(value[0], "path"), read_string(value[1], "sha256_hex")};
  }
  if (!value.is_object()) wrong_type(value, "struct ManifestEntry", "entries");
  // Both keys are tested before the lookups below, because operator[] on a const object has
  // undefined behaviour when the key is absent.
  if (!value.contains("path")) throw ShapeError("missing field `path`");
  if (!value.contains("sha256_hex")) throw ShapeError("missing field `sha256_hex`");
  return {read_string(value["path"], "path"), read_string(value["sha256_hex"], "sha256_hex")};
}

// One malformed element throws and so fails the whole manifest; no entry is dropped silently.
std::vector<ManifestEntry> read_entries(const Json& value) {
  if (!value.is_array()) wrong_type(value, "a sequence", "entries");
  std::vector<ManifestEntry> out;
  out.reserve(value.size());
  for (const Json& element : value) out.push_back(read_entry(element));
  return out;
}

BackupManifest read_manifest(const Json& root) {
  BackupManifest m;
  if (root.is_array()) {
    // The values in key order: four required, three optional.
    if (root.size() < 4) {
      throw ShapeError("invalid length " + std::to_string(root.size()) +
                       ", expected struct BackupManifest with 7 elements");
    }
    if (root.size() > 7) throw ShapeError("trailing elements in struct BackupManifest");
    m.format_version = read_u32(root[0], "formatVersion");
    m.exported_at_unix_secs = read_i64(root[1], "exportedAtUnixSecs");
    m.exporter_app_semver = read_string(root[2], "exporterAppSemver");
    m.entries = read_entries(root[3]);
    // Missing trailing values keep the record's defaults: an array of five sets the kind and
    // leaves both collaboration fields empty, and an array of four is a full backup.
    if (root.size() > 4) m.archive_kind = read_kind(root[4]);
    if (root.size() > 5) m.collaboration_version = read_optional_u32(root[5], "collaborationVersion");
    if (root.size() > 6) m.collaboration_step_count = read_optional_u32(root[6], "collaborationStepCount");
    return m;
  }
  if (!root.is_object()) wrong_type(root, "struct BackupManifest", "manifest");
  // The required keys are checked first, both to name the missing one and because the const
  // lookups below need them to exist.
  for (const char* key : {"formatVersion", "exportedAtUnixSecs", "exporterAppSemver", "entries"}) {
    if (!root.contains(key)) throw ShapeError(std::string("missing field `") + key + "`");
  }
  m.format_version = read_u32(root["formatVersion"], "formatVersion");
  m.exported_at_unix_secs = read_i64(root["exportedAtUnixSecs"], "exportedAtUnixSecs");
  m.exporter_app_semver = read_string(root["exporterAppSemver"], "exporterAppSemver");
  m.entries = read_entries(root["entries"]);
  // Without this key the kind stays FullBackup, the record's default.
  if (root.contains("archiveKind")) m.archive_kind = read_kind(root["archiveKind"]);
  if (root.contains("collaborationVersion")) {
    m.collaboration_version = read_optional_u32(root["collaborationVersion"], "collaborationVersion");
  }
  if (root.contains("collaborationStepCount")) {
    m.collaboration_step_count = read_optional_u32(root["collaborationStepCount"], "collaborationStepCount");
  }
  return m;
}

}  // namespace

// These names must match the ones kind_from_name accepts, so a new kind has to be added in both
// places.
std::string_view archive_kind_name(ArchiveKind kind) {
  switch (kind) {
    case ArchiveKind::FullBackup: return "full_backup";
    case ArchiveKind::GuidePack: return "guide_pack";
    case ArchiveKind::PresetPack: return "preset_pack";
  }
  // Reached only by a value outside the enumerators.
  return "full_backup";
}

// The descriptor stays open and is left at the end of the file, so the caller closes it, and must
// seek back to read it again.
Result<std::string> sha256_fd_hex(int fd) {
  Sha256Stream hash;
  std::string buffer(64 * 1024, '\0');
  for (;;) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    // A signal can interrupt a read before any data arrives; that is no failure, and the read is
    // repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return err(errno_text(errno));
    if (n == 0) break;
    // A read may return fewer bytes than the buffer holds, so only the first n are hashed; the
    // rest are left from an earlier round.
    hash.update(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
  return to_hex(hash.finish());
}

Result<std::string> sha256_file_hex(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return err(errno_text(errno));
  // The result is held rather than returned at once, so that the descriptor is closed on success
  // and on failure alike.
  auto digest = sha256_fd_hex(fd);
  ::close(fd);
  return digest;
}

std::string backup_manifest_to_pretty_json(const BackupManifest& m) {
  // Written in the format's key order.
  using Out = nlohmann::ordered_json;
  Out entries = Out::array();
  for (const auto& e : m.entries) entries.push_back(Out{{"path", e.path}, {"sha256_hex", e.sha256_hex}});
  // An empty optional is written as null instead of being left out, which keeps all seven keys
  // present; read_optional_u32 reads the null back as empty.
  auto optional = [](const std::optional<uint32_t>& v) { return v ? Out(*v) : Out(nullptr); };
  Out root = {{"formatVersion", m.format_version},
              {"exportedAtUnixSecs", m.exported_at_unix_secs},
              {"exporterAppSemver", m.exporter_app_semver},
              {"entries", std::move(entries)},
              {"archiveKind", archive_kind_name(m.archive_kind)},
              {"collaborationVersion", optional(m.collaboration_version)},
              {"collaborationStepCount", optional(m.collaboration_step_count)}};
  // With the replace handler, bytes that are not valid UTF-8 become the replacement character; the
  // default handler would throw. Other non-ASCII text is written unescaped.
  return root.dump(2, ' ', false, Out::error_handler_t::replace);
}

Result<BackupManifest> parse_backup_manifest(std::string_view text) {
  // The reader would skip a byte-order mark; the format has none.
  if (text.starts_with("\xEF\xBB\xBF")) return err("expected value at line 1 column 1");
  // Runs before the parse, so text nested too deeply is refused before a tree is built from it.
  if (!json_depth_within(text)) return err(std::string(kJsonTooDeep));
  // A key given twice in one object makes the manifest invalid.
  std::vector<std::set<std::string>> seen;
  // The stack holds one key set per open object, so every entry may have its own "path", while
  // {"a":1,"a":2} fails at the second "a". The check has to happen during the parse, as the
  // finished tree keeps one value per key. It also covers objects under unknown keys that
  // read_manifest skips.
  auto refuse_repeats = [&](int, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::object_start) seen.emplace_back();
    if (event == Json::parse_event_t::object_end && !seen.empty()) seen.pop_back();
    if (event == Json::parse_event_t::key && !seen.empty()) {
      const std::string key = parsed.get<std::string>();
      if (!seen.back().insert(key).second) throw ShapeError("duplicate field `" + key + "`");
    }
    // Returning false would drop the value from the tree.
    return true;
  };
  try {
    Json root = Json::parse(text.begin(), text.end(), refuse_repeats);
    return read_manifest(root);
  } catch (const ShapeError& e) {
    return err(e.what());
  } catch (const Json::exception& e) {
    return err(e.what());
  }
}

}  // namespace tesmora::backup
