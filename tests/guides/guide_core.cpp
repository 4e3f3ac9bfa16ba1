/*
 * Runs the application core inside the test process on a real database file, with doubles for the
 * clock, the folders and the machine identity. The constructor builds the doubles, then the app,
 * then the database pool and state, and commands can be called only once the state is registered.
 * Tests act through the command handlers, while the other helpers set up and read rows by going to
 * the database directly. The clock is shared with the app, so moving it changes the time that
 * commands see. Most helpers record a test failure and return an empty value, but a database that
 * can't be opened throws.
 */
#include "guides/guide_core.h"

#include <gtest/gtest.h>
#include <spng.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/command_table.h"
#include "collaboration/edit_check.h"
#include "db/pool_open.h"
#include "db/queries/step_queries.h"
#include "db/row_reader.h"
#include "db/settings.h"
#include "db/storage_layout.h"
#include "util/id.h"

namespace tesmora::guides_test {
// The fraction of a second is not zero, so a stamp that lost it would differ from the expected
// text.
Timestamp start_time() {
  return Timestamp(std::chrono::sys_days{std::chrono::year{2024} / 5 / 1} + std::chrono::hours{10} +
                   std::chrono::milliseconds{250});
}

// The folders double takes its path from the temporary folder, which the class declares earlier
// and which therefore already exists here. The doubles are held by shared pointer so that a test
// can still move the clock after the app has received it.
GuideCore::GuideCore()
    : clock(std::make_shared<platform::testing::ManualClock>(start_time())),
      folders(std::make_shared<platform::testing::FakeFolders>(dir.path())),
      identity(std::make_shared<platform::testing::FixedIdentity>(std::string(kMachine), std::string(kHost))) {
  platform::Services services;
  services.clock = clock;
  services.folders = folders;
  services.identity = identity;
  app = std::make_unique<core::App>(shell, std::move(services), 1);
  auto pool = db::open_local_pool(storage() / "tesmora.db");
  // A constructor has no result to return, and nothing else works without the database, so this
  // ends the test at once.
  if (!pool.ok()) throw std::runtime_error(pool.error());
  core::AppStateInit init;
  init.local_pool = pool.value();
  init.recorder = std::make_shared<recorder::RecorderShared>();
  init.team_folder_services = collaboration::team_folder_services();
  state = std::make_shared<core::AppState>(std::move(init));
  // The app and this object share one state, so a pool that a test adds later is seen by the
  // handlers too.
  app->manage(state);
}

// Members are destroyed in reverse order of declaration, so the temporary folder goes last, after
// the state and app that use files in it.
GuideCore::~GuideCore() = default;

Result<Json> GuideCore::call(std::string_view command, Json args) {
  const app::CommandEntry* entry = app::find_command(command);
  // A command that is unknown or has no handler becomes an ordinary error, so the test reports its
  // name instead of calling through a null pointer.
  if (!entry || !entry->handler) return err("no handler for " + std::string(command));
  core::Call c(*app, entry->name, args, "main");
  // The answer text is asked for only after a success; a failed answer is returned unchanged.
  auto answer = entry->handler(c);
  // As the dispatcher does: an answer the body wrote as text stands for it.
  if (auto text = answer.ok() ? c.take_answer_text() : std::nullopt) return Json::parse(*text);
  return answer;
}

// Uses EXPECT because a fatal ASSERT can't be used in a function that returns a value. After a
// failure the caller goes on with a null Json.
Json GuideCore::ok(std::string_view command, Json args) {
  // Dumped first because the arguments are moved into the call and would be gone when the message
  // is built.
  const std::string shown = args.dump();
  auto result = call(command, std::move(args));
  EXPECT_TRUE(result.ok()) << command << " " << shown << ": " << (result.ok() ? "" : result.error());
  return result.ok() ? result.value() : Json();
}

// An unexpected success records a failure and returns an empty text, so a comparison with the
// expected message fails too.
std::string GuideCore::error(std::string_view command, Json args) {
  const std::string shown = args.dump();
  auto result = call(command, std::move(args));
  EXPECT_FALSE(result.ok()) << command << " " << shown << " succeeded: " << (result.ok() ? result->dump() : "");
  return result.ok() ? std::string() : result.error();
}

std::string GuideCore::new_guide(const std::string& title, const std::optional<std::string>& library) {
  Json args = {{"title", title}};
  // Without a library the key is left out altogether, which means the local library.
  if (library) args["libraryId"] = *library;
  return ok("create_project", args).value("id", "");
}

// Inserts the row without a command, so the guide's stamp and version stay as they were. The row
// goes to `pool` and the file to `root`, each falling back to the local one on its own, so a step
// with a screenshot in another library needs both.
db::Step GuideCore::add_step(const std::string& guide_id, int32_t order_index, bool with_image, const db::Pool* pool,
                             const fs::path* root) {
  db::Step step;
  step.id = new_uuid_v4();
  step.project_id = guide_id;
  step.order_index = order_index;
  step.action_type = "click";
  step.instruction_raw = "Click here:";
  step.image_path = "NONE";
  if (with_image) {
    const std::string name = new_uuid_v4() + ".png";
    // The stored path is relative to the storage root and uses forward slashes.
    step.image_path = "projects/" + guide_id + "/images/" + name;
    const fs::path base = root ? *root : storage();
    fs::create_directories(base / "projects" / guide_id / "images");
    write_file(base / step.image_path, tiny_png(10));
  }
  auto lease = (pool ? *pool : local()).acquire();
  EXPECT_TRUE(lease.ok());
  auto status = db::insert_step_row(**lease, step);
  EXPECT_TRUE(status.ok()) << status.error();
  // Tests compare this struct with the row read back by step_row, so it must hold just what was
  // inserted.
  return step;
}

// Each library id gets its own folder, so several libraries can be open side by side. The pool is
// both registered for the handlers and returned for direct queries.
db::Pool GuideCore::add_library_pool(const std::string& library_id) {
  auto pool = db::open_local_pool(dir.path() / ("library-" + library_id) / "library.db");
  if (!pool.ok()) throw std::runtime_error(pool.error());
  state->pools.library_pools().insert(library_id, pool.value());
  return pool.value();
}

fs::path GuideCore::register_team_folder(const std::string& library_id) {
  const fs::path folder = dir.path() / ("team-" + library_id);
  fs::create_directories(folder);
  Json list = Json::array();
  // The stored list is read and extended, so registering "a" and then "b" leaves two entries. A
  // missing setting starts from an empty list.
  if (auto stored = db::read_setting(local(), "collaborative_libraries_json"); stored.ok() && stored.value()) {
    list = Json::parse(*stored.value());
  }
  list.push_back({{"id", library_id}, {"name", "Team " + library_id}, {"path", folder.string()}});
  EXPECT_TRUE(db::write_setting(local(), "collaborative_libraries_json", list.dump()).ok());
  return folder;
}

Stamp GuideCore::stamp(const std::string& guide_id, const db::Pool* pool) {
  auto rows = query(pool ? *pool : local(),
                    "SELECT updated_at, last_author, last_machine_id, collaboration_version FROM projects WHERE id = ?",
                    {guide_id});
  if (rows.size() != 1) {
    ADD_FAILURE() << "no guide " << guide_id;
    return {};
  }
  // query writes SQL NULL as the text "NULL", and this turns it back into an empty optional for
  // the two columns that may have no value.
  auto opt = [](const std::string& v) { return v == "NULL" ? std::nullopt : std::optional<std::string>(v); };
  return {rows[0][0], opt(rows[0][1]), opt(rows[0][2]), std::stoll(rows[0][3])};
}

// The expiry is counted from the manual clock, so a negative `until` makes a lock that has already
// expired. The display name is the same whichever machine holds the lock.
void GuideCore::lock_guide(const std::string& guide_id, std::chrono::seconds until, std::string_view machine) {
  exec(local(),
       "UPDATE projects SET lock_machine_id = ?, lock_display_name = 'Other', lock_expires_at = ? WHERE id = ?",
       {std::string(machine), format_timestamp_db(clock->now() + until), guide_id});
}

// Each entry is the step id, "@" and its index. Sorting by id after the index keeps the result
// stable when two steps share an index.
std::vector<std::string> GuideCore::order_of(const std::string& guide_id, const db::Pool* pool) {
  std::vector<std::string> out;
  for (const auto& row :
       query(pool ? *pool : local(), "SELECT id, order_index FROM steps WHERE project_id = ? ORDER BY order_index, id",
             {guide_id})) {
    out.push_back(row[0] + "@" + row[1]);
  }
  return out;
}

std::optional<db::Step> GuideCore::step_row(const std::string& step_id, const db::Pool* pool) {
  auto step = db::load_step(pool ? *pool : local(), step_id);
  EXPECT_TRUE(step.ok()) << step.error();
  // An empty result means either no such row or a failed load; only the failed load also records a
  // test failure.
  return step.ok() ? step.value() : std::nullopt;
}

std::vector<std::vector<std::string>> query(const db::Pool& pool, std::string_view sql,
                                            const std::vector<std::string>& binds) {
  std::vector<std::vector<std::string>> rows;
  auto lease = pool.acquire();
  if (!lease.ok()) {
    ADD_FAILURE() << lease.error();
    return rows;
  }
  // The statement is declared after the lease and so is destroyed before it, while the connection
  // is still held.
  auto stmt = (*lease)->prepare(sql);
  if (!stmt.ok()) {
    ADD_FAILURE() << stmt.error();
    return rows;
  }
  // SQL parameters are counted from 1, the vector from 0.
  for (size_t i = 0; i < binds.size(); ++i) EXPECT_TRUE(stmt->bind(static_cast<int>(i + 1), binds[i]).ok());
  for (;;) {
    auto more = stmt->step();
    // An error ends the loop but keeps the rows read so far, with the failure recorded.
    if (!more.ok()) {
      ADD_FAILURE() << more.error();
      break;
    }
    if (!more.value()) break;
    std::vector<std::string> row;
    for (int c = 0; c < stmt->column_count(); ++c) {
      row.push_back(stmt->is_null(c) ? "NULL" : std::string(stmt->column_text(c)));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// A statement that returns no rows does its work on the first step inside query, which also
// records any failure.
void exec(const db::Pool& pool, std::string_view sql, const std::vector<std::string>& binds) {
  (void)query(pool, sql, binds);
}

std::map<std::string, std::string> files_under(const fs::path& root) {
  std::map<std::string, std::string> files;
  // The directory iterator throws on a missing folder, so that case is answered with an empty map.
  if (!fs::exists(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // This test follows links, so a linked file is listed with its target's bytes, but the
    // iterator doesn't enter linked folders.
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    // Matching the start of the name also leaves out companion files such as "tesmora.db-wal",
    // which may change with any database write.
    if (name.rfind("tesmora.db", 0) == 0 || name.rfind("library.db", 0) == 0) continue;
    files[fs::relative(entry.path(), root).generic_string()] = read_file(entry.path());
  }
  return files;
}

// A file that can't be opened reads as empty text, without an error.
std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const fs::path& file, std::string_view bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string tiny_png(uint8_t shade, uint32_t width, uint32_t height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  // The sum wraps at 256. The default 3 by 2 image has 24 bytes, so shade 10 fills them with 10 to
  // 33.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(shade + i);
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  // Must be set before encoding, so that the encoder collects the PNG in memory for
  // spng_get_png_buffer.
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = width;
  ihdr.height = height;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  spng_set_ihdr(ctx, &ihdr);
  std::string png;
  if (spng_encode_image(ctx, pixels.data(), pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0) {
    size_t len = 0;
    int error = 0;
    void* buffer = spng_get_png_buffer(ctx, &len, &error);
    if (buffer) png.assign(static_cast<const char*>(buffer), len);
    // The caller owns the buffer from spng_get_png_buffer, so it is freed once its bytes are
    // copied; freeing null does nothing.
    std::free(buffer);
  }
  spng_ctx_free(ctx);
  // Every failed step above leaves the text empty, so this one check catches them all.
  EXPECT_FALSE(png.empty());
  return png;
}

}  // namespace tesmora::guides_test
