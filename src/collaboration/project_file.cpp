#include "collaboration/project_file.h"

#include <sys/stat.h>

#include <mutex>
#include <system_error>
#include <unordered_map>

#include "collaboration/folder_retry.h"
#include "collaboration/path_match.h"
#include "db/models/json_writer.h"
#include "db/models/text_limits.h"
#include "db/storage_layout.h"
#include "util/atomic_file.h"
#include "util/file_identity.h"
#include "util/hash.h"
#include "util/posix_io.h"
#include "util/text.h"

namespace tesmora::collaboration {
namespace {

namespace fs = std::filesystem;
using db::models::FieldTracker;
using db::models::JsonReader;

}  // namespace

bool has_project_file(const fs::path& folder) { return is_real_dir(folder) && entry_exists(folder / "project.json"); }

fs::path projects_dir(const fs::path& team_folder) { return team_folder / "projects"; }

fs::path project_json_path(const fs::path& team_folder, std::string_view guide_id) {
  return projects_dir(team_folder) / std::string(guide_id) / "project.json";
}

std::string project_export_to_pretty_json(const ProjectExportData& data) {
  nlohmann::ordered_json root = nlohmann::ordered_json::object();
  db::models::serialize_project(root, "project", data.project);
  db::models::serialize_step(root, "steps", data.steps);
  return db::models::dump_pretty(root);
}

namespace {

std::size_t code_points(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

bool fits(const std::optional<std::string>& text, std::size_t limit) { return !text || code_points(*text) <= limit; }
bool fits(const std::string& text, std::size_t limit) { return code_points(text) <= limit; }

// What this program would never write: a guide read whole from such a file
// (every list of the library holds its title) would cost every reader.
// Fields without a limit of their own (ids, paths, kinds) are held to the
// shortest one that covers any the program writes.
Status check_text_limits(const ProjectExportData& data) {
  using namespace db::models;
  const db::models::Project& p = data.project;
  constexpr std::size_t kShortField = kMaxWindowTitleChars;
  const bool project_fits =
      fits(p.id, kShortField) && fits(p.title, kMaxGuideTitleChars) && fits(p.description, kMaxGuideDescriptionChars) &&
      fits(p.theme_id, kMaxThemeIdChars) && fits(p.author_name, kMaxPersonNameChars) &&
      fits(p.last_author, kMaxPersonNameChars) && fits(p.lock_display_name, kMaxPersonNameChars) &&
      fits(p.author_machine_id, kMaxPersonNameChars) && fits(p.last_machine_id, kMaxPersonNameChars) &&
      fits(p.lock_machine_id, kMaxPersonNameChars) && p.library_ids.size() <= kMaxStepsPerGuide &&
      data.steps.size() <= kMaxStepsPerGuide;
  if (!project_fits) return err(std::string(kTextsTooLong));
  for (const std::string& library : p.library_ids) {
    if (!fits(library, kShortField)) return err(std::string(kTextsTooLong));
  }
  for (const db::models::Step& s : data.steps) {
    const bool step_fits =
        fits(s.id, kShortField) && fits(s.project_id, kShortField) && fits(s.action_type, kShortField) &&
        fits(s.image_path, kShortField) && fits(s.instruction_raw, kMaxInstructionChars) &&
        fits(s.instruction_edited, kMaxInstructionChars) && fits(s.description, kMaxStepDescriptionChars) &&
        fits(s.window_title, kMaxWindowTitleChars) && fits(s.process_name, kMaxProcessNameChars);
    if (!step_fits) return err(std::string(kTextsTooLong));
  }
  return {};
}

}  // namespace

bool is_lasting_fault(std::string_view error) {
  return error == kTextsTooLong || error == kFileTooLarge || error.starts_with("The guide folder is a link");
}

Result<ProjectExportData> parse_project_file(std::string_view text) {
  ProjectExportData data = TRY(parse_project_json(text));
  TRY(check_text_limits(data));
  return data;
}

Result<ProjectExportData> parse_project_json(std::string_view text) {
  JsonReader reader(text);
  FieldTracker fields{"project", "steps"};
  ProjectExportData data;
  TRY(reader.read_object("struct ProjectExportData", [&](std::string_view key) -> Status {
    const int field = TRY(fields.meet(reader, key));
    if (field == 0) {
      data.project = TRY(db::models::deserialize_project(reader));
    } else if (field == 1) {
      TRY(reader.read_array("a sequence", [&]() -> Status {
        data.steps.push_back(TRY(db::models::deserialize_step(reader)));
        return {};
      }));
    } else {
      TRY(reader.skip_value());
    }
    return {};
  }));
  TRY(fields.check_required(reader, {0, 1}));
  TRY(reader.expect_end());
  return data;
}

Result<std::string> read_project_file_text(const fs::path& folder) {
  // A guide folder that is a link would make the team folder's reader read
  // whatever it points to.
  if (struct stat st{}; ::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    return err("The guide folder is a link: " + folder.string());
  }
  return read_regular_file(folder / "project.json", {kMaxProjectFileBytes, kFileTooLarge},
                           /*follow_links=*/false);
}

namespace {

// What a read of a guide folder's project file found, kept by the file's
// identity: its version and digest, or why it does not read.
struct FileVerdict {
  std::optional<int32_t> version;
  std::string digest;
  std::string fault;
  bool lasting = false;
};

FileValueCache<FileVerdict>& known_verdicts() {
  static FileValueCache<FileVerdict> verdicts(50'000);
  return verdicts;
}

}  // namespace

Result<ProjectExportData> read_project_file(const fs::path& folder) {
  // A file found not to read is not read again while it stays as it is (a
  // teammate's file of 60 MB would otherwise be read at every pass).
  const fs::path path = folder / "project.json";
  const auto identity = file_identity(path);
  if (identity) {
    if (auto known = known_verdicts().get(path, *identity); known && !known->fault.empty()) return err(known->fault);
  }
  auto text = read_project_file_text(folder);
  Result<ProjectExportData> data = text.ok() ? parse_project_file(text.value()) : text.release_error();
  if (!data.ok() && identity) {
    known_verdicts().put(path, *identity, FileVerdict{std::nullopt, "", data.error(), is_lasting_fault(data.error())});
  }
  return data;
}

Status write_project_file(const fs::path& team_folder, std::string_view guide_id, const ProjectExportData& data) {
  const fs::path folder = projects_dir(team_folder) / std::string(guide_id);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return err(ec.message());
  const std::string bytes = project_export_to_pretty_json(data);
  return write_project_json_with_retry(folder, bytes);
}

std::vector<fs::path> project_dir_candidates(const fs::path& team_folder, std::string_view guide_id) {
  std::vector<fs::path> out;
  if (guide_id.empty()) return out;
  std::error_code ec;
  fs::directory_iterator it(projects_dir(team_folder), ec);
  if (ec) return out;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (names_guide(lossy_name(it->path()), guide_id)) out.push_back(it->path());
  }
  return out;
}

fs::path find_project_dir(const fs::path& team_folder, std::string_view guide_id) {
  const fs::path canonical = projects_dir(team_folder) / std::string(guide_id);
  if (has_project_file(canonical)) return canonical;
  std::optional<fs::path> best;
  int32_t best_version = 0;
  for (const fs::path& candidate : project_dir_candidates(team_folder, guide_id)) {
    const std::string name = candidate.filename().string();
    if (!is_valid_utf8(name) || name == guide_id || name.starts_with(".")) continue;
    // A link to a folder elsewhere is never a guide folder.
    if (!is_real_dir(candidate)) continue;
    auto file = read_project_file(candidate);
    if (!file.ok()) continue;
    const int32_t version = file.value().project.collaboration_version;
    if (!best || version >= best_version) {
      best = candidate;
      best_version = version;
    }
  }
  return best ? *best : canonical;
}

void give_guide_new_id(ProjectExportData& data, const std::string& new_id,
                       const std::function<std::string(const std::string&)>& step_id) {
  const std::string old_prefix = "projects/" + data.project.id + "/images/";
  const std::string new_prefix = "projects/" + new_id + "/images/";
  data.project.id = new_id;
  for (db::Step& step : data.steps) {
    step.id = step_id(step.id);
    step.project_id = new_id;
    if (step.image_path.starts_with(old_prefix))
      step.image_path = new_prefix + step.image_path.substr(old_prefix.size());
  }
}

namespace {

// Asked for every guide at every poll of the page: a file is read again
// only once it changed (a file that does not read included).
FileVerdict verdict_of(const fs::path& folder, std::optional<FileIdentity>* identity_out = nullptr) {
  auto& verdicts = known_verdicts();
  const fs::path path = folder / "project.json";
  const auto before = file_identity(path);
  if (identity_out) *identity_out = before;
  if (!before) return {std::nullopt, "", "missing", false};
  if (auto known = verdicts.get(path, *before)) return *known;
  FileVerdict verdict;
  auto text = read_project_file_text(folder);
  if (!text.ok()) {
    verdict.fault = text.error();
    verdict.lasting = is_lasting_fault(verdict.fault);
  } else if (auto file = parse_project_file(text.value()); !file.ok()) {
    verdict.fault = file.error();
    verdict.lasting = is_lasting_fault(verdict.fault);
  } else {
    verdict.version = file.value().project.collaboration_version;
    verdict.digest = sha256_hex(text.value());
  }
  verdicts.put(path, *before, verdict);
  return verdict;
}

// When this machine first saw a file that does not read, as it is. Kept
// even for a file changed a moment ago: a file that changes again shows
// another identity, and one that then reads is read again all the same.
Timestamp unreadable_since(const fs::path& path, const FileIdentity& identity, Timestamp now) {
  static std::mutex mutex;
  static std::unordered_map<std::string, std::pair<FileIdentity, Timestamp>> first_seen;
  std::lock_guard hold(mutex);
  auto it = first_seen.find(path.native());
  if (it != first_seen.end() && it->second.first == identity) return it->second.second;
  if (first_seen.size() >= 50'000) first_seen.clear();
  first_seen.insert_or_assign(path.native(), std::make_pair(identity, now));
  return now;
}

}  // namespace

std::optional<int32_t> shared_project_version(const fs::path& team_folder, std::string_view guide_id) {
  return verdict_of(find_project_dir(team_folder, guide_id)).version;
}

std::optional<std::string> team_file_digest(const fs::path& team_folder, std::string_view guide_id) {
  const fs::path dir = find_project_dir(team_folder, guide_id);
  if (!has_project_file(dir)) return std::string(kNoTeamFile);
  const FileVerdict verdict = verdict_of(dir);
  if (!verdict.version) return std::nullopt;
  return verdict.digest;
}

ProjectFileStatus project_file_state(const fs::path& team_folder, std::string_view guide_id, Timestamp now) {
  const fs::path dir = find_project_dir(team_folder, guide_id);
  if (!has_project_file(dir)) return {ProjectFileState::Missing};
  // Linux marks no file as a cloud placeholder; a file that vanished since
  // or cannot be read counts as not yet synchronised, until it has stood
  // as it is for long enough that no writer is at work on it.
  std::optional<FileIdentity> identity;
  const FileVerdict verdict = verdict_of(dir, &identity);
  if (verdict.version) return {ProjectFileState::Present, *verdict.version};
  if (!identity) return {ProjectFileState::NotSynced};
  const bool damaged = verdict.lasting || now - unreadable_since(dir / "project.json", *identity, now) >=
                                              std::chrono::duration_cast<TimestampDuration>(kDamagedAfter);
  if (!damaged) return {ProjectFileState::NotSynced};
  const std::string file = "projects/" + dir.filename().string() + "/project.json";
  return {ProjectFileState::Damaged, 0, file, verdict.fault};
}

Error team_folder_missing(const fs::path& team_folder) { return err(db::folder_missing_text(team_folder)); }

bool team_folder_ready(const fs::path& team_folder) {
  if (!metadata_readable(team_folder) || !metadata_readable(projects_dir(team_folder))) return false;
  std::error_code ec;
  fs::directory_iterator it(projects_dir(team_folder), ec);
  return !ec;
}

Status ensure_team_folder(const fs::path& team_folder, bool create_missing) {
  if (metadata_readable(team_folder)) return {};
  if (!create_missing) return err(std::string(kLibraryFolderMissing) + team_folder.string());
  std::error_code ec;
  fs::create_directories(team_folder, ec);
  if (ec) return err("Failed to create team folder at " + team_folder.string() + ": " + ec.message());
  return {};
}

}  // namespace tesmora::collaboration
