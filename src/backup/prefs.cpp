/*
 * Reads the backup preferences from the settings table, turns them into JSON and builds the
 * archive's file name. A failed database read fails the whole load, whereas a missing, blank or
 * malformed value merely leaves its preference unset or off. The idle backup relies on this: with
 * no folder or no enabled flag it does nothing.
 */
#include "backup/prefs.h"

#include <charconv>

#include "core/identity.h"
#include "db/settings.h"
#include "util/file_stem.h"
#include "util/text.h"
#include "util/unicode_case.h"

namespace tesmora::backup {
namespace {

// An optional sign, then ASCII digits only, within 64 bits.
std::optional<int64_t> parse_i64(std::string_view text) {
  // std::from_chars accepts a minus sign but no plus, so the plus is taken off first.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text == "-") return std::nullopt;
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up: "12a" stops at the "a" and is refused, as is a number too
  // large for 64 bits.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

// Case and surrounding white space do not matter, so " YES " is true; any other word, "on"
// included, is false.
bool parse_bool_setting(std::string_view text) {
  const std::string word = to_lower_unicode(trim_unicode_whitespace(text));
  return word == "true" || word == "yes" || word == "1";
}

Result<BackupPrefs> load_backup_prefs(const db::Pool& pool) {
  BackupPrefs prefs;
  const auto folder = TRY(db::read_setting(pool, kSaveFolderKey));
  const auto enabled = TRY(db::read_setting(pool, kAutoEnabledKey));
  const auto last = TRY(db::read_setting(pool, kLastSuccessKey));
  if (folder) {
    std::string trimmed(trim_unicode_whitespace(*folder));
    // A folder of white space alone counts as no folder.
    if (!trimmed.empty()) prefs.save_folder_path = std::move(trimmed);
  }
  prefs.auto_backup_enabled = enabled && parse_bool_setting(*enabled);
  // A value that does not parse leaves the time empty, which gap_passed in the idle backup treats
  // as due.
  if (last) prefs.last_success_unix_secs = parse_i64(trim_unicode_whitespace(*last));
  return prefs;
}

// An unset folder is written as null, but the two optional times are left out altogether, so a
// consumer must expect both forms.
platform::Json backup_prefs_to_json(const BackupPrefs& prefs) {
  platform::Json out = platform::Json::object();
  out["saveFolderPath"] = prefs.save_folder_path ? platform::Json(*prefs.save_folder_path) : platform::Json(nullptr);
  out["autoBackupEnabled"] = prefs.auto_backup_enabled;
  if (prefs.last_success_unix_secs) out["lastSuccessUnixSecs"] = *prefs.last_success_unix_secs;
  out["idleBackupMinGapSecs"] = prefs.idle_backup_min_gap_secs;
  out["idleBackupMinBackgroundSecs"] = prefs.idle_backup_min_background_secs;
  // load_backup_prefs does not fill this field; it appears only when a caller has set it.
  if (prefs.main_window_unfocused_since_unix_secs) {
    out["mainWindowUnfocusedSinceUnixSecs"] = *prefs.main_window_unfocused_since_unix_secs;
  }
  return out;
}

std::string default_backup_zip_filename(const platform::SystemIdentity& identity) {
  // The characters file systems refuse become "_", as in export file names.
  std::string label = sanitize_file_name_prefix(core::device_label(identity), std::string::npos);
  while (!label.empty() && (label.back() == '.' || label.back() == ' ')) label.pop_back();
  // A label made only of dots and spaces is empty after the trimming above and would leave the
  // name without a device part.
  if (label.empty()) label = "device";
  // The name depends on the identity alone and holds no date, so repeated backups of one machine
  // into one folder share a path.
  return "Tesmora_backup_" + utf8_prefix(label, 200) + ".zip";
}

}  // namespace tesmora::backup
