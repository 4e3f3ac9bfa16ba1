#pragma once

// Guides written straight into the database of a tesmora-cmd run (after a
// first run has created it), with real PNG screenshots in the storage
// folder, and the export presets the requests send.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd_runner.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"
#include "util/rgba_image.h"

namespace tesmora::e2e {

struct SeedStep {
  std::string action = "click";
  std::string text = "Click Save";
  uint32_t width = 0, height = 0;  // 0: no screenshot ("NONE")
  std::optional<std::string> description;
};

// "00000000-0000-4000-8000-<n as 12 digits>"
std::string seed_id(int n);

// Starts the storage once (an empty run) when it does not exist yet.
void ensure_storage(const CmdEnv& env);
// Runs SQL on the run's local database.
void run_sql(const CmdEnv& env, const std::string& sql);
// A guide with its steps; step ids are derived from the guide id.
void seed_guide(const CmdEnv& env, const std::string& id, const std::string& title, const std::vector<SeedStep>& steps,
                const std::optional<std::string>& description = std::nullopt);

// A page template of 1190 x 1683 pixels: a red header band, a blue footer
// band and white between, saved under the storage folder's branding folder.
// Returns its path relative to the storage folder.
std::string write_band_template(const CmdEnv& env);
// A preset with that template and the built-in band heights (12.5 and 4).
Json band_preset(const std::string& template_path);

void write_png(const std::filesystem::path& file, const RgbaImage& image);
std::string read_file(const std::filesystem::path& file);
// `size` bytes that deflate does not shrink, the same on every call.
std::string incompressible_bytes(std::size_t size);

// The payloads of `event` in protocol order.
std::vector<float> event_payloads(const CmdResult& result, const std::string& event);

// Runs a program (argument list, no shell); its exit code, its output in `out`.
int run_program(const std::vector<std::string>& argv, std::string* out = nullptr,
                const std::vector<std::string>& extra_env = {});

// An archive made by hand: entries in the given order (a link entry marked
// as a symbolic link), and a manifest listing `files` with their digests.
struct ZipEntry {
  std::string name;
  std::string bytes;
  bool link = false;
  bool encrypted = false;  // with AES under a password
};
void write_zip(const std::filesystem::path& file, const std::vector<ZipEntry>& entries);
// `extra` is added to the manifest object as raw members ("\"archiveKind\":...").
std::string manifest_of(const std::vector<ZipEntry>& files, const std::string& extra = "", int version = 1);
// A copy of the archive `real` whose database was changed by the statements
// of `sql` (`bound`, when given, bound to a "?"), under a manifest of `kind`
// that lists the database only: env.root() / (name + ".zip").
std::filesystem::path edited_pack(const CmdEnv& env, const std::filesystem::path& real, const std::string& name,
                                  const std::string& kind, const std::string& sql,
                                  const std::optional<std::string>& bound = std::nullopt);
// Every entry of a zip file (name, bytes), in archive order.
std::vector<std::pair<std::string, std::string>> zip_entries(const std::filesystem::path& file);
// The bytes of one entry of a zip file; empty when it is not there.
std::string zip_entry(const std::filesystem::path& file, const std::string& name);

// Points the drivers' temporary folder at a folder of the test's own.
class OwnTmpdir {
 public:
  OwnTmpdir() {
    // Open to a driver run as "nobody" too.
    test::hand_over_to_nobody(dir_.path());
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", dir_.path().c_str(), 1);
  }
  ~OwnTmpdir() {
    if (old_) {
      ::setenv("TMPDIR", old_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  bool empty() const { return std::filesystem::is_empty(dir_.path()); }
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  test::TempDir dir_;
  std::optional<std::string> old_;
};

}  // namespace tesmora::e2e
