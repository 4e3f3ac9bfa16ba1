/*
 * Works out which guide a file or folder name stands for. The tests on names look at text alone,
 * while project_id_of_folder also reads the project file and prefers the id found there.
 */
#include "collaboration/path_match.h"

#include "collaboration/project_file.h"
#include "core/library_roots.h"
#include "db/guide_removal.h"
#include "util/text.h"

namespace tesmora::collaboration {

bool is_uuid_text(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
      continue;
    }
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-';
    if (!hex) return false;
  }
  return true;
}

namespace {

bool has_blank_or_bracket(std::string_view s) { return s.find_first_of(" ()") != std::string_view::npos; }

}  // namespace

std::optional<std::string> project_id_from_name(std::string_view stem) {
  if (is_uuid_text(stem)) return std::string(stem);
  if (stem.empty()) return std::nullopt;
  // The first 36 bytes count only when they end on a character boundary;
  // UUID text is ASCII, so any multi-byte character in them rules it out.
  if (stem.size() > 36 && is_valid_utf8(stem.substr(0, 36)) && is_uuid_text(stem.substr(0, 36))) {
    // A UUID followed by " (1)" gives the UUID, so the blank and brackets after it do no harm
    // here.
    return std::string(stem.substr(0, 36));
  }
  // Without a leading UUID, "notes" stands for itself and "notes (1)" for no guide.
  if (has_blank_or_bracket(stem)) return std::nullopt;
  return std::string(stem);
}

std::optional<std::string> project_id_of_folder(const std::filesystem::path& folder, std::string_view name) {
  // Tested before the file is read, since a staging or trash folder may hold a readable
  // project.json.
  if (db::is_work_folder_name(name)) return std::nullopt;
  if (auto file = read_project_file(folder); file.ok()) return file.value().project.id;
  if (has_blank_or_bracket(name)) return std::nullopt;
  return std::string(name);
}

std::string lossy_name(const std::filesystem::path& entry) { return core::path_to_text(entry.filename()); }

bool names_guide(std::string_view name, std::string_view guide_id) {
  // find() locates an empty string in any name, so without the first test an empty id would match
  // every entry.
  return !guide_id.empty() && name.find(guide_id) != std::string_view::npos;
}

}  // namespace tesmora::collaboration
