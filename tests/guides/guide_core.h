#pragma once

// The core in-process for the guide and step commands: the platform doubles
// (a manual clock, folders under a temporary folder, a fixed identity), a
// real migrated tesmora.db and the registered AppState. Commands are called
// through the command table as the dispatcher calls them.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app.h"
#include "core/state.h"
#include "db/models/step.h"
#include "db/pool.h"
#include "platform/testing/fake_folders.h"
#include "platform/testing/fixed_identity.h"
#include "platform/testing/headless_shell.h"
#include "platform/testing/manual_clock.h"
#include "support/temp_dir.h"

namespace tesmora::guides_test {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

inline constexpr std::string_view kMachine = "machine-self";
inline constexpr std::string_view kOtherMachine = "machine-other";
inline constexpr std::string_view kHost = "host-pc";

// The manual clock's first reading: 2024-05-01T10:00:00.250Z.
Timestamp start_time();

// What a touch writes into a guide row.
struct Stamp {
  std::string updated_at;
  std::optional<std::string> last_author;
  std::optional<std::string> last_machine_id;
  int64_t collaboration_version = 0;
  bool operator==(const Stamp&) const = default;
};

class GuideCore {
 public:
  GuideCore();
  ~GuideCore();

  Result<Json> call(std::string_view command, Json args = Json::object());
  // The answer of a call that must succeed / the text of one that must fail.
  Json ok(std::string_view command, Json args = Json::object());
  std::string error(std::string_view command, Json args = Json::object());

  const db::Pool& local() const { return state->pools.local_pool(); }
  fs::path storage() const { return dir.path() / "app-data" / "storage"; }

  // A guide made by create_project; its id.
  std::string new_guide(const std::string& title = "Guide", const std::optional<std::string>& library = {});
  // A step row written directly, with a screenshot file when `with_image`.
  db::Step add_step(const std::string& guide_id, int32_t order_index, bool with_image = false,
                    const db::Pool* pool = nullptr, const fs::path* root = nullptr);
  // Another migrated database, registered as a team library's cache.
  db::Pool add_library_pool(const std::string& library_id);
  // A team folder registered in collaborative_libraries_json.
  fs::path register_team_folder(const std::string& library_id);

  Stamp stamp(const std::string& guide_id, const db::Pool* pool = nullptr);
  // Another machine's row lock until `until` (from now).
  void lock_guide(const std::string& guide_id, std::chrono::seconds until, std::string_view machine = kOtherMachine);
  std::vector<std::string> order_of(const std::string& guide_id, const db::Pool* pool = nullptr);
  std::optional<db::Step> step_row(const std::string& step_id, const db::Pool* pool = nullptr);

  test::TempDir dir;
  std::shared_ptr<platform::testing::ManualClock> clock;
  std::shared_ptr<platform::testing::FakeFolders> folders;
  std::shared_ptr<platform::testing::FixedIdentity> identity;
  platform::testing::HeadlessShell shell;
  std::unique_ptr<core::App> app;
  std::shared_ptr<core::AppState> state;
};

// Rows of a query, every value as text ("NULL" for NULL).
std::vector<std::vector<std::string>> query(const db::Pool& pool, std::string_view sql,
                                            const std::vector<std::string>& binds = {});
void exec(const db::Pool& pool, std::string_view sql, const std::vector<std::string>& binds = {});

// Every regular file under `root` (relative path -> bytes), the database
// files left out.
std::map<std::string, std::string> files_under(const fs::path& root);
std::string read_file(const fs::path& file);
void write_file(const fs::path& file, std::string_view bytes);

// A small valid PNG whose pixels depend on `shade`.
std::string tiny_png(uint8_t shade, uint32_t width = 3, uint32_t height = 2);

}  // namespace tesmora::guides_test
