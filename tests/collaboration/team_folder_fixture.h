#pragma once

// Small builders for team-folder tests: guides as project files, plain files.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "collaboration/project_file.h"
#include "util/id.h"
#include "util/time.h"

namespace tesmora::collaboration_test {

namespace fs = std::filesystem;
using collaboration::ProjectExportData;

// The parse result is unwrapped without a check, so the text has to be a timestamp that
// parse_timestamp accepts.
inline Timestamp at(std::string_view text) { return parse_timestamp(text).value(); }

inline ProjectExportData guide(const std::string& id, int32_t version, int steps = 1) {
  ProjectExportData data;
  data.project.id = id;
  data.project.title = "Guide " + id.substr(0, 4);
  data.project.created_at = at("2024-05-01T10:00:00Z");
  data.project.updated_at = at("2024-05-01T10:00:07.120Z");
  data.project.theme_id = "default";
  data.project.step_count = steps;
  data.project.collaboration_version = version;
  for (int i = 0; i < steps; ++i) {
    db::models::Step step;
    // Step ids are new on each call, so two guides built from equal arguments still differ in
    // their steps.
    step.id = new_uuid_v4();
    step.project_id = id;
    step.order_index = i;
    // Steps are numbered from 0, so the first one names "0.png", the image put_guide_folder()
    // writes by default. A test that needs the images of further steps has to list them there.
    step.image_path = "projects/" + id + "/images/" + std::to_string(i) + ".png";
    data.steps.push_back(step);
  }
  return data;
}

inline void write_file(const fs::path& path, std::string_view bytes) {
  // An ofstream does not create missing folders, so they have to exist before it opens.
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A file that cannot be opened reads as "", the same as an empty one.
inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Writes a guide folder as another machine would: project.json and images.
inline void put_guide_folder(const fs::path& folder, const ProjectExportData& data,
                             std::initializer_list<std::string> images = {"0.png"}) {
  write_file(folder / "project.json", collaboration::project_export_to_pretty_json(data));
  for (const auto& image : images) write_file(folder / "images" / image, "png " + image);
  fs::create_directories(folder / "images");
}

// The names under a folder, sorted, as "a/b" paths.
inline std::vector<std::string> tree(const fs::path& root) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    out.push_back(it->path().lexically_relative(root).string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace tesmora::collaboration_test
