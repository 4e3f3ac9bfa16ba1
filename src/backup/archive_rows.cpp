/*
 * Reads an archive's database row by row and turns the first value that breaks a rule into a
 * refusal sentence. Tables of rules say what a column may hold; check_table selects the columns
 * the archive has, fault_of judges a value, and a describe function builds the sentence around its
 * answer. Checks that span rows (step counts, rows of no guide) and the settings have queries of
 * their own. The order in RowCheck::run matters: later checks and the labels in refusals rely on
 * what earlier ones have established.
 */
#include "backup/archive_rows.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "db/export_preset_types.h"
#include "db/export_presets.h"
#include "db/foreign_database.h"
#include "db/models/text_limits.h"
#include "db/preset_rules.h"
#include "util/id.h"
#include "util/text.h"
#include "util/time.h"

namespace tesmora::backup {
namespace {

namespace limits = db::models;

enum class Kind {
  Id,                 // a lowercase UUID, never missing
  Text,               // text, never missing
  OptionalText,       // text or missing
  Timestamp,          // a date and time in the stored form, never missing
  OptionalTimestamp,  // the same or missing
  Int32,              // a whole number of 32 bits, never missing
  OptionalInt32,      // the same or missing
  Flag,               // 0 or 1
  Zoom,               // a finite number or missing
  ImagePath,          // "NONE" or a file inside the library
};

// The column name is pasted unquoted into SQL, so it must be a plain identifier written in this
// source. The words in `what` are followed by the reason from fault_of, as in "a title" + " " +
// "that is missing".
struct Rule {
  std::string_view column;
  Kind kind;
  std::size_t max_chars;  // for texts
  std::string_view what;  // how a refusal names it, with its article
};

// Zero stands for "no limit", so a rule cannot use it to demand an empty text.
constexpr std::size_t kNoLimit = 0;

// Within a row the rules are tried in this order, so the first one broken is the one reported. A
// column the archive's table lacks is skipped by present().
constexpr Rule kGuideRules[] = {
    {"id", Kind::Id, kNoLimit, "an id"},
    {"title", Kind::Text, limits::kMaxGuideTitleChars, "a title"},
    {"description", Kind::OptionalText, limits::kMaxGuideDescriptionChars, "a description"},
    {"created_at", Kind::Timestamp, kNoLimit, "a creation date"},
    {"updated_at", Kind::Timestamp, kNoLimit, "a date of its last change"},
    {"theme_id", Kind::OptionalText, limits::kMaxThemeIdChars, "a theme"},
    {"library_id", Kind::OptionalText, limits::kMaxLibraryIdChars, "a library"},
    {"is_synced", Kind::Flag, kNoLimit, "a shared mark"},
    {"author_name", Kind::OptionalText, limits::kMaxPersonNameChars, "an author's name"},
    {"author_machine_id", Kind::OptionalText, limits::kMaxMachineIdChars, "an author's computer"},
    {"last_author", Kind::OptionalText, limits::kMaxPersonNameChars, "a last editor's name"},
    {"last_machine_id", Kind::OptionalText, limits::kMaxMachineIdChars, "a last editor's computer"},
    {"collaboration_version", Kind::OptionalInt32, kNoLimit, "a version number"},
    {"lock_machine_id", Kind::OptionalText, limits::kMaxMachineIdChars, "a lock holder's computer"},
    {"lock_display_name", Kind::OptionalText, limits::kMaxPersonNameChars, "a lock holder's name"},
    {"lock_expires_at", Kind::OptionalTimestamp, kNoLimit, "a lock end"},
};

constexpr Rule kStepRules[] = {
    {"id", Kind::Id, kNoLimit, "an id"},
    {"project_id", Kind::Id, kNoLimit, "a guide id"},
    {"order_index", Kind::Int32, kNoLimit, "a position"},
    {"action_type", Kind::OptionalText, limits::kMaxActionTypeChars, "a kind"},
    {"instruction_raw", Kind::OptionalText, limits::kMaxInstructionChars, "an instruction"},
    {"instruction_edited", Kind::OptionalText, limits::kMaxInstructionChars, "an edited instruction"},
    {"window_title", Kind::OptionalText, limits::kMaxWindowTitleChars, "a window title"},
    {"process_name", Kind::OptionalText, limits::kMaxProcessNameChars, "a program name"},
    {"image_path", Kind::ImagePath, limits::kMaxImagePathChars, "a screenshot path"},
    {"click_x", Kind::OptionalInt32, kNoLimit, "a click point"},
    {"click_y", Kind::OptionalInt32, kNoLimit, "a click point"},
    {"is_masked", Kind::Flag, kNoLimit, "a masked mark"},
    {"description", Kind::OptionalText, limits::kMaxStepDescriptionChars, "a description"},
    {"viewport_zoom", Kind::Zoom, kNoLimit, "a zoom"},
    {"viewport_x", Kind::OptionalInt32, kNoLimit, "a framing"},
    {"viewport_y", Kind::OptionalInt32, kNoLimit, "a framing"},
};

// Here library_id must be there, while the column of the same name in the guides may be missing.
constexpr Rule kLibraryRowRules[] = {
    {"project_id", Kind::Id, kNoLimit, "a guide id"},
    {"library_id", Kind::Text, limits::kMaxLibraryIdChars, "a name"},
};

// It begins with its own comma, so it is joined to the reason without a space.
constexpr std::string_view kNotUsed = ", so the archive is not used.";

// A value shown in a refusal: short valid text only.
std::string shown(std::string_view text) {
  // The bound is 100 bytes, not characters. Text that does not qualify gives an empty string, so
  // the refusal simply ends without the value.
  if (!is_valid_utf8(text) || text.size() > 100) return {};
  for (unsigned char c : text)
    if (c < 0x20) return {};
  // guide_label and setting_fault cut off exactly this " (" and ")" to get the bare text back; a
  // change of the wrapping must be made there too.
  return " (" + std::string(text) + ")";
}

// The forms the program stores: RFC 3339 in UTC with "+00:00" and a fraction
// of none, 3, 6 or 9 digits, or SQLite's own "YYYY-MM-DD HH:MM:SS" of a
// column default.
bool is_stored_timestamp(std::string_view text) {
  auto parsed = parse_timestamp(text);
  if (!parsed) return false;
  // Writing the parsed time out again and comparing demands the stored form to the letter; a text
  // that parses but is spelt otherwise does not pass here.
  if (format_timestamp_db(*parsed) == text) return true;
  // For example "2024-03-05 10:20:30" has 19 characters with the space at index 10. The length is
  // tested first, which keeps text[10] in range, and the remainder test asks for whole seconds in
  // a count of nanoseconds.
  return text.size() == 19 && text[10] == ' ' && parsed->time_since_epoch().count() % 1'000'000'000 == 0;
}

bool is_lowercase_id(std::string_view text) {
  if (!is_canonical_uuid(text)) return false;
  for (char c : text)
    if (c >= 'A' && c <= 'Z') return false;
  return true;
}

// A screenshot path that stays in the library: relative, "/" only, no "..".
bool stays_in_library(std::string_view path) {
  // The empty test has to come first, as front() on an empty view is undefined.
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) return false;
  // Goes through the segments between slashes. With "a/../b" the first is "a" (0 to 1), then start
  // is 2, end is 4 and the segment ".." refuses the path. Names that merely contain dots, such as
  // "a..b", pass.
  for (std::size_t start = 0; start <= path.size();) {
    // Without a further slash find gives npos, which min turns into the end of the path; start
    // then becomes size + 1 and the loop ends.
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view segment = path.substr(start, end - start);
    // A NUL is refused because functions that take C strings would stop there and see a shorter
    // path than the one checked.
    if (segment == ".." || segment.find(':') != std::string_view::npos || segment.find('\0') != std::string_view::npos)
      return false;
    start = end + 1;
  }
  return true;
}

// What is wrong with the value in `column` of the current row, as the end of
// "has <what> ...", or nothing.
std::optional<std::string> fault_of(const db::Statement& row, int column, const Rule& rule) {
  // SQLite lets a column hold values of other types than the declared one, so the type of the
  // value itself is asked. It is read once, before the value, since SQLite leaves the type
  // undefined after a conversion.
  const int type = row.column_type(column);
  const bool missing = type == SQLITE_NULL;
  // The order matters: type before reading, and valid UTF-8 before counting characters. The kinds
  // built on text call this first and look at the content only when it finds nothing.
  auto text_fault = [&](bool optional) -> std::optional<std::string> {
    if (missing) return optional ? std::nullopt : std::optional<std::string>("that is missing");
    if (type != SQLITE_TEXT) return "that is not text";
    const std::string_view value = row.column_text(column);
    if (!is_valid_utf8(value)) return "that is not valid text (UTF-8)";
    // The limit counts characters, not bytes: "é" takes two bytes in UTF-8 but counts once.
    if (rule.max_chars != kNoLimit && utf8_length(value) > rule.max_chars)
      return fmt::format("longer than {} characters", with_thousands_separators(rule.max_chars));
    return std::nullopt;
  };
  auto int_fault = [&](bool optional) -> std::optional<std::string> {
    if (missing) return optional ? std::nullopt : std::optional<std::string>("that is missing");
    if (type != SQLITE_INTEGER) return "that is not a whole number";
    // Read at 64 bits so that the range test sees the real number. A 32-bit read keeps just the
    // low bits and would turn 4,294,967,301 into 5. Both bounds are allowed: 2,147,483,647 passes
    // and 2,147,483,648 does not.
    const int64_t value = row.column_int64(column);
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
      return fmt::format("out of range ({})", value);
    return std::nullopt;
  };
  switch (rule.kind) {
    case Kind::Id: {
      if (auto fault = text_fault(false)) return fault;
      const std::string_view value = row.column_text(column);
      if (!is_lowercase_id(value)) return "that is not a lowercase UUID as Tesmora makes them" + shown(value);
      return std::nullopt;
    }
    case Kind::Text: return text_fault(false);
    case Kind::OptionalText: return text_fault(true);
    case Kind::Timestamp:
    case Kind::OptionalTimestamp: {
      if (auto fault = text_fault(rule.kind == Kind::OptionalTimestamp)) return fault;
      // A missing value gets this far only for the optional kind, as text_fault has refused it for
      // the other. It must leave here, before the empty text it would read as is judged as a date.
      if (missing) return std::nullopt;
      const std::string_view value = row.column_text(column);
      if (!is_stored_timestamp(value)) return "that is not a date and time as Tesmora stores them" + shown(value);
      return std::nullopt;
    }
    case Kind::Int32: return int_fault(false);
    case Kind::OptionalInt32: return int_fault(true);
    case Kind::Flag:
      // NULL is not SQLITE_INTEGER, so a missing flag is refused here as well.
      if (type != SQLITE_INTEGER || (row.column_int64(column) != 0 && row.column_int64(column) != 1))
        return "that is neither yes nor no";
      return std::nullopt;
    case Kind::Zoom:
      if (missing) return std::nullopt;
      // Whole numbers are accepted beside fractions, so a zoom stored as 2 is as good as 2.0. The
      // finite test matters because SQLite can store an infinity.
      if ((type != SQLITE_FLOAT && type != SQLITE_INTEGER) || !std::isfinite(row.column_double(column)))
        return "that is not a finite number";
      return std::nullopt;
    case Kind::ImagePath: {
      if (auto fault = text_fault(false)) return fault;
      const std::string_view value = row.column_text(column);
      if (value != "NONE" && !stays_in_library(value)) return "that leads outside the library" + shown(value);
      return std::nullopt;
    }
  }
  // Each case above returns by itself. A new kind without a case would end here and its values
  // would pass unchecked.
  return std::nullopt;
}

// The low byte of an extended code is the primary one: 274 (18 + 256) becomes 18, SQLITE_TOOBIG.
// The code belongs to the connection's latest call, so ask right after the failed step, before
// anything else uses the connection.
bool too_big(db::Connection& conn) { return (sqlite3_extended_errcode(conn.raw()) & 0xff) == SQLITE_TOOBIG; }

// Holds the connection by reference, so the connection must outlive it. Labels for refusals are
// read with fresh queries on the same connection.
class RowCheck {
 public:
  explicit RowCheck(db::Connection& conn) : conn_(conn) {}

  Status run() {
    // Guides come first because step refusals quote their titles and the later joins and orphan
    // checks rely on their ids.
    TRY(check_table("projects", kGuideRules, [&](int64_t rowid, const Rule& rule, const std::string& reason) {
      return fmt::format("The archive's guide {} has {} {}{}", guide_label_of_row(rowid), rule.what, reason, kNotUsed);
    }));
    // Steps of no guide do not show up in this count, as it joins the guides; check_orphans finds
    // them after the step values are checked.
    TRY(check_step_counts());
    TRY(check_table("steps", kStepRules, [&](int64_t rowid, const Rule& rule, const std::string& reason) {
      return step_fault(rowid, rule, reason);
    }));
    TRY(check_orphans("steps", "The archive's database holds steps of no guide of the archive"));
    TRY(check_table("project_libraries", kLibraryRowRules, [&](int64_t, const Rule& rule, const std::string& reason) {
      return fmt::format("The archive's database lists a guide's library with {} {}{}", rule.what, reason, kNotUsed);
    }));
    TRY(check_orphans("project_libraries", "The archive's database lists guides in libraries that it does not hold"));
    return check_settings();
  }

 private:
  using Describe = std::function<std::string(int64_t rowid, const Rule& rule, const std::string& reason)>;

  // The rules whose columns this archive's level has.
  Result<std::vector<const Rule*>> present(std::string_view table, std::span<const Rule> rules) {
    auto stmt = TRY(conn_.prepare("SELECT name FROM pragma_table_info(?)"));
    TRY(stmt.bind(1, table));
    std::vector<std::string> columns;
    while (TRY(stmt.step())) columns.emplace_back(stmt.column_text(0));
    std::vector<const Rule*> out;
    // The result keeps the order of the rules and points into the caller's array, which must
    // outlive it. A rule whose column name is misspelt would be dropped here without an error,
    // leaving that column unchecked.
    for (const Rule& rule : rules)
      if (std::find(columns.begin(), columns.end(), rule.column) != columns.end()) out.push_back(&rule);
    return out;
  }

  // The rowid always comes first, which puts rule i at result column i + 1: the rules id and title
  // give "SELECT rowid, id, title FROM projects". A `where` must bring its own leading space.
  static std::string select_of(const std::vector<const Rule*>& rules, std::string_view table, std::string_view where) {
    std::string sql = "SELECT rowid";
    for (const Rule* rule : rules) sql += ", " + std::string(rule->column);
    return sql + " FROM " + std::string(table) + std::string(where);
  }

  Status check_table(std::string_view table, std::span<const Rule> all, const Describe& describe) {
    const std::vector<const Rule*> rules = TRY(present(table, all));
    auto stmt = TRY(conn_.prepare(select_of(rules, table, "")));
    for (;;) {
      auto row = stmt.step();
      // A value beyond what a query of a database from elsewhere may read:
      // found row by row to be named.
      if (!row && too_big(conn_)) return too_big_value(table, rules, describe, row.error());
      // Passes on other read errors; false means the rows are used up with no fault found.
      if (!TRY(std::move(row))) return {};
      for (std::size_t i = 0; i < rules.size(); ++i) {
        if (auto fault = fault_of(stmt, static_cast<int>(i) + 1, *rules[i]))
          return err(describe(stmt.column_int64(0), *rules[i], *fault));
      }
    }
  }

  // SQLite ends the whole query at an oversized value without telling which it was. This reads the
  // values one at a time, column by column, until one fails the same way, so the one named is the
  // first in rule order and not necessarily in row order.
  Status too_big_value(std::string_view table, const std::vector<const Rule*>& rules, const Describe& describe,
                       const std::string& fallback) {
    std::vector<int64_t> rowids;
    {
      auto stmt = TRY(conn_.prepare("SELECT rowid FROM " + std::string(table)));
      while (TRY(stmt.step())) rowids.push_back(stmt.column_int64(0));
    }
    for (const Rule* rule : rules) {
      auto value = TRY(
          conn_.prepare("SELECT " + std::string(rule->column) + " FROM " + std::string(table) + " WHERE rowid = ?"));
      for (int64_t rowid : rowids) {
        // SQLite refuses to bind to a statement that has been stepped and not reset, and this one
        // serves all rowids of the column.
        value.reset();
        TRY(value.bind(1, rowid));
        // Only the "too big" failure counts here; another error on a single value is passed over,
        // and the search goes on.
        if (auto read = value.step(); !read && too_big(conn_)) {
          const std::string reason =
              rule->max_chars != kNoLimit
                  ? fmt::format("longer than {} characters", with_thousands_separators(rule->max_chars))
                  : std::string("larger than Tesmora writes");
          return err(describe(rowid, *rule, reason));
        }
      }
    }
    // No single value was too large when read alone, so the first query's own error is reported.
    return err(fallback);
  }

  // "\"Month end\"", or the id when the title is not readable.
  std::string guide_label(const db::Statement& row, int id_column, int title_column) {
    // The title is quoted only if it would pass its own rule and is not blank, because the title
    // may be the very value being refused.
    if (row.column_type(title_column) == SQLITE_TEXT) {
      const std::string_view title = row.column_text(title_column);
      if (is_valid_utf8(title) && utf8_length(title) <= limits::kMaxGuideTitleChars && !db::is_blank(title))
        return "\"" + std::string(title) + "\"";
    }
    if (row.column_type(id_column) == SQLITE_TEXT) {
      const std::string id = shown(row.column_text(id_column));
      // Strips what shown() put round the text: an id of 36 characters comes as 39, and 36 are
      // taken from index 2.
      if (!id.empty()) return id.substr(2, id.size() - 3);
    }
    return "without a readable title or id";
  }

  // The title and the id are read apart: either may be too large to read.
  std::string guide_label_of_row(int64_t rowid) {
    // If the first query fails, as with an oversized title, the second puts NULL in the title's
    // place and guide_label falls back to the id.
    for (const char* sql :
         {"SELECT id, title FROM projects WHERE rowid = ?", "SELECT id, NULL FROM projects WHERE rowid = ?"}) {
      auto stmt = conn_.prepare(sql);
      if (stmt && stmt->bind(1, rowid) && stmt->step().value_or(false)) return guide_label(*stmt, 0, 1);
    }
    return "without a readable title or id";
  }

  // The step's number is its place within the guide, counted from 1, not its order_index. With
  // order_index 0, 1, 1 at rowids 7, 8, 9, the step at rowid 9 is step 3: one lower index, one
  // equal at a lower rowid, and itself. The LEFT JOIN keeps a step whose guide does not exist; its
  // NULL id leads to the sentence without a guide.
  std::string step_fault(int64_t rowid, const Rule& rule, const std::string& reason) {
    auto stmt = conn_.prepare(
        "SELECT p.id, p.title, (SELECT COUNT(*) FROM steps o WHERE o.project_id = s.project_id AND "
        "(o.order_index < s.order_index OR (o.order_index = s.order_index AND o.rowid <= s.rowid))) "
        "FROM steps s LEFT JOIN projects p ON p.id = s.project_id WHERE s.rowid = ?");
    if (stmt && stmt->bind(1, rowid) && stmt->step().value_or(false) && stmt->column_type(0) != SQLITE_NULL) {
      return fmt::format("The archive's guide {} has, in its step {}, {} {}{}", guide_label(*stmt, 0, 1),
                         stmt->column_int64(2), rule.what, reason, kNotUsed);
    }
    return fmt::format("The archive's database holds a step with {} {}{}", rule.what, reason, kNotUsed);
  }

  Status check_step_counts() {
    // LIMIT 1 is enough, since one guide over the limit refuses the archive. A guide with exactly
    // the maximum passes.
    auto stmt = TRY(conn_.prepare(
        "SELECT c.n, p.id, p.title FROM (SELECT project_id, COUNT(*) AS n FROM steps GROUP BY project_id) c "
        "JOIN projects p ON p.id = c.project_id WHERE c.n > ? LIMIT 1"));
    TRY(stmt.bind(1, static_cast<int64_t>(limits::kMaxStepsPerGuide)));
    if (!TRY(stmt.step())) return {};
    return err(fmt::format("The archive's guide {} has {} steps, more than the {} a guide may hold{}",
                           guide_label(stmt, 1, 2),
                           with_thousands_separators(static_cast<uint64_t>(stmt.column_int64(0))),
                           with_thousands_separators(limits::kMaxStepsPerGuide), kNotUsed));
  }

  // Must run after the id rules for both tables. In SQL, NULL NOT IN (...) is not true, and one
  // NULL among the guide ids would keep the test from being true for any row, so missing ids have
  // to be refused before.
  Status check_orphans(std::string_view table, std::string_view text) {
    auto stmt = TRY(conn_.prepare("SELECT 1 FROM " + std::string(table) +
                                  " WHERE project_id NOT IN (SELECT id FROM projects) LIMIT 1"));
    if (TRY(stmt.step())) return err(std::string(text) + std::string(kNotUsed));
    return {};
  }

  // Has a loop of its own instead of check_table because check_setting needs the key and its value
  // together.
  Status check_settings() {
    const Rule key_rule{"key", Kind::Text, limits::kMaxSettingKeyChars, "a name"};
    const Rule value_rule{"value", Kind::OptionalText, limits::kMaxSettingValueChars, "a value"};
    auto stmt = TRY(conn_.prepare("SELECT rowid, key, value FROM settings"));
    for (;;) {
      auto row = stmt.step();
      if (!row && too_big(conn_))
        return too_big_value("settings", {&key_rule, &value_rule}, setting_fault(), row.error());
      if (!TRY(std::move(row))) break;
      for (const auto& [column, rule] : {std::pair{1, &key_rule}, std::pair{2, &value_rule}}) {
        if (auto fault = fault_of(stmt, column, *rule))
          return err(setting_fault()(stmt.column_int64(0), *rule, *fault));
      }
      // fault_of has just established that the key is valid text. The views of key and value last
      // until the next step, so they are used up within this turn of the loop.
      const std::string_view key = stmt.column_text(1);
      // A setting may lack a value; there is then nothing for check_setting to read.
      if (stmt.is_null(2)) continue;
      const std::string_view value = stmt.column_text(2);
      TRY(check_setting(key, value));
    }
    return {};
  }

  // The function it returns reads the key afresh by rowid, so it also serves too_big_value, where
  // no row is at hand. It captures `this` and must not outlive the RowCheck.
  Describe setting_fault() {
    return [this](int64_t rowid, const Rule& rule, const std::string& reason) {
      std::string name = "without a readable name";
      auto stmt = conn_.prepare("SELECT key FROM settings WHERE rowid = ?");
      if (stmt && stmt->bind(1, rowid) && stmt->step().value_or(false) && stmt->column_type(0) == SQLITE_TEXT) {
        const std::string key = shown(stmt->column_text(0));
        if (!key.empty()) name = "\"" + key.substr(2, key.size() - 3) + "\"";
      }
      return fmt::format("The archive's setting {} has {} {}{}", name, rule.what, reason, kNotUsed);
    };
  }

  // The settings start-up reads, read as start-up reads them.
  static Status check_setting(std::string_view key, std::string_view value) {
    if (key == db::kExportPresetsKey) {
      // Blank counts as no bundle, as at start-up.
      if (db::is_blank(value)) return {};
      auto bundle = db::presets_bundle_from_text(value);
      if (!bundle) return err("The archive's export presets cannot be read: " + bundle.error());
      // Looks at the paths as the archive has them, before the repair and normalising below can
      // alter the bundle.
      for (const auto& preset : bundle->presets) TRY(check_template_path(preset.pdf_template_path));
      // What start-up then does with them: repaired, normalised, stored again.
      db::repair_default_preset(*bundle);
      db::normalize_presets_bundle(*bundle);
      // The bundle is a local copy and the serialized text is dropped: what counts is whether this
      // succeeds. Nothing goes back into the archive.
      if (auto stored = db::serialize_presets_bundle(*bundle); !stored)
        return err("The archive's export presets cannot be read: " + stored.error());
      // Asked last, so that it is the repaired and normalised bundle that must have an active
      // preset.
      if (!db::active_preset(*bundle)) return err("The archive's export presets cannot be read: none is left to use.");
    } else if (key == db::kPdfTemplatePathKey) {
      TRY(check_template_path(value));
    } else if (key == "collaboration_display_name" && utf8_length(value) > limits::kMaxPersonNameChars) {
      return err(fmt::format("The archive's setting \"{}\" has a value longer than {} characters{}", key,
                             with_thousands_separators(limits::kMaxPersonNameChars), kNotUsed));
    }
    // Keys not named above have met the general limits in check_settings and pass without a look
    // at their meaning.
    return {};
  }

  db::Connection& conn_;
};

// The closing slash belongs to the test: without it a sibling folder such as
// "branding/export_preset_templates_old" would match too.
constexpr std::string_view kTemplatesPrefix = "branding/export_preset_templates/";

}  // namespace

Status check_template_path(std::string_view path) {
  // Blanks only is no template, as the preset rules read it.
  if (db::is_blank(path)) return {};
  // The second condition refuses the bare folder name, which names no file.
  bool inside = path.starts_with(kTemplatesPrefix) && path.size() > kTemplatesPrefix.size();
  // Starts behind the prefix of 33 characters. For "a/b.pdf" after it, the components are "a" (33
  // to 34) and "b.pdf" (35 to 40); the first one that is_safe_path_component refuses ends the loop
  // with `inside` false.
  for (std::size_t start = kTemplatesPrefix.size(); inside && start < path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    inside = is_safe_path_component(path.substr(start, end - start));
    start = end + 1;
  }
  if (!inside) return err("The archive's presets name a template outside the templates folder: " + std::string(path));
  return {};
}

// The connection is owned here and stays open until run() has returned, as RowCheck merely refers
// to it. A failure to open is returned as it is.
Status check_archive_rows(const std::filesystem::path& db_file) {
  auto conn = TRY(db::open_foreign_database(db_file, false));
  return RowCheck(*conn).run();
}

}  // namespace tesmora::backup
