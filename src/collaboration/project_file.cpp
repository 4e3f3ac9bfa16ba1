#include "collaboration/project_file.h"

#include <sys/stat.h>

#include <system_error>

#include "collaboration/folder_retry.h"
#include "collaboration/path_match.h"
#include "db/models/json_writer.h"
#include "util/atomic_file.h"
#include "util/file_identity.h"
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

Result<ProjectExportData> parse_project_file(std::string_view text) {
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

Result<ProjectExportData> read_project_file(const fs::path& folder) {
  // A guide folder that is a link would make the team folder's reader read
  // whatever it points to.
  if (struct stat st{}; ::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    return err("The guide folder is a link: " + folder.string());
  }
  const std::string text =
      TRY(read_regular_file(folder / "project.json", {kMaxProjectFileBytes, "The project file is larger than 64 MiB."},
                            /*follow_links=*/false));
  return parse_project_file(text);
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

std::optional<int32_t> shared_project_version(const fs::path& team_folder, std::string_view guide_id) {
  // Asked for every guide at every poll of the page: a file is parsed again
  // only once it changed.
  static FileValueCache<int32_t> versions(50'000);
  const fs::path folder = find_project_dir(team_folder, guide_id);
  const fs::path path = folder / "project.json";
  const auto before = file_identity(path);
  if (!before) return std::nullopt;
  if (auto known = versions.get(path, *before)) return known;
  auto file = read_project_file(folder);
  if (!file.ok()) return std::nullopt;
  const int32_t version = file.value().project.collaboration_version;
  versions.put(path, *before, version);
  return version;
}

ProjectFileStatus project_file_state(const fs::path& team_folder, std::string_view guide_id) {
  const fs::path dir = find_project_dir(team_folder, guide_id);
  if (!has_project_file(dir)) return {ProjectFileState::Missing};
  // Linux marks no file as a cloud placeholder; a file that vanished since
  // or cannot be read counts as not yet synchronised.
  if (!metadata_readable(dir / "project.json")) return {ProjectFileState::NotSynced};
  auto version = shared_project_version(team_folder, guide_id);
  if (!version) return {ProjectFileState::NotSynced};
  return {ProjectFileState::Present, *version};
}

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
