/*
 * Builds libraries and archives for the end-to-end tests and reads back files, archives and events
 * afterwards. Guides go into the database as plain SQL and their images into the storage folder,
 * so ensure_storage first has the program create that database. Archives are packed entry by entry
 * with a manifest made separately, which lets a test list one thing and pack another. Setup errors
 * mostly surface as GoogleTest failures, while the file and archive readers answer with an empty
 * result when they cannot open their input.
 */
#include "seeded_guides.h"

#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "images/png_encode.h"
#include "util/hash.h"

extern char** environ;

namespace tesmora::e2e {
namespace fs = std::filesystem;

namespace {

// Makes an SQL literal by doubling each single quote: O'Brien becomes 'O''Brien'. The seeding SQL
// is joined as text, so an undoubled quote would end the literal early.
std::string sql_text(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// A gradient rather than a flat colour. Red and green follow x and y and wrap at 256, so the pixel
// at x = 300 has red 44.
RgbaImage screenshot(uint32_t w, uint32_t h) {
  RgbaImage img(w, h, 255);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) img.set(x, y, {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 120, 255});
  return img;
}

}  // namespace

// The number is zero-padded to 12 digits to fill the last group of the id: 7 gives 000000000007,
// 36 characters in all.
std::string seed_id(int n) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "00000000-0000-4000-8000-%012d", n);
  return buf;
}

// A start without any calls is enough to create the database. An existing one is left alone, so
// seeding several guides costs one start.
void ensure_storage(const CmdEnv& env) {
  if (fs::exists(env.database())) return;
  auto r = env.run({});
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
}

void run_sql(const CmdEnv& env, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(env.database().c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << sql;
  sqlite3_free(error);
  sqlite3_close(db);
}

// Collects the guide and its steps into one SQL text, guide row first, and runs it once at the
// end. Image files are written along the way, before the rows that name them exist.
void seed_guide(const CmdEnv& env, const std::string& id, const std::string& title, const std::vector<SeedStep>& steps,
                const std::optional<std::string>& description) {
  ensure_storage(env);
  std::string sql = "INSERT INTO projects (id, title, description, created_at, updated_at) VALUES (" + sql_text(id) +
                    ", " + sql_text(title) + ", " + (description ? sql_text(*description) : "NULL") +
                    ", '2024-03-05T14:07:00+00:00', '2024-03-05T14:07:00+00:00');";
  for (size_t i = 0; i < steps.size(); ++i) {
    const SeedStep& s = steps[i];
    // Keeps the guide id's first 24 characters and replaces the last group with the step number,
    // counted from 1: step 2 of a guide ending in 1c2d3e4f5a6b ends in 000000000002. Step ids
    // differ between guides only if those first 24 characters do.
    const std::string step_id =
        id.substr(0, 24) + std::string(12 - std::to_string(i + 1).size(), '0') + std::to_string(i + 1);
    std::string image = "NONE";
    // Width decides both the image and the click: a step with width 0 gets no file, the path text
    // NONE and NULL click coordinates.
    if (s.width > 0) {
      image = "projects/" + id + "/images/" + step_id + ".png";
      write_png(env.storage_dir() / image, screenshot(s.width, s.height));
    }
    sql +=
        "INSERT INTO steps (id, project_id, order_index, action_type, instruction_raw, image_path, click_x, "
        "click_y, description) VALUES (" +
        sql_text(step_id) + ", " + sql_text(id) + ", " + std::to_string(i + 1) + ", " + sql_text(s.action) + ", " +
        sql_text(s.text) + ", " + sql_text(image) + ", " + (s.width > 0 ? "40, 40" : "NULL, NULL") + ", " +
        (s.description ? sql_text(*s.description) : "NULL") + ");";
  }
  run_sql(env, sql);
}

// Draws a page with a red band in rows 0 to 209 and a blue one in rows 1615 to 1682. The returned
// path is relative to the storage folder, ready for band_preset.
std::string write_band_template(const CmdEnv& env) {
  ensure_storage(env);
  RgbaImage img(1190, 1683, 255);
  for (uint32_t y = 0; y < 1683; ++y) {
    for (uint32_t x = 0; x < 1190; ++x) {
      if (y < 210) img.set(x, y, {220, 20, 20, 255});
      if (y >= 1683 - 68) img.set(x, y, {20, 20, 220, 255});
    }
  }
  const std::string relative = "branding/export_preset_templates/bands.png";
  write_png(env.storage_dir() / relative, img);
  return relative;
}

// Heights of 12.5 and 4 percent of the template's 1683 rows come to about 210 and 67, close to its
// bands of 210 and 68 rows.
Json band_preset(const std::string& template_path) {
  return {{"id", "bands"},
          {"name", "Bands"},
          {"pdfTemplatePath", template_path},
          {"templateHeaderHeight", 12.5},
          {"templateFooterHeight", 4.0},
          {"annotationColor", "#FFA500"},
          {"titleAccentColor", "#39a1df"},
          {"stepNumberColor", "#39a1df"},
          {"stepNumberTextColor", "#ffffff"}};
}

void write_png(const fs::path& file, const RgbaImage& image) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << *images::encode_png(image);
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A xorshift generator with a fixed start, so the bytes repeat from run to run yet hardly
// compress. The start must not be zero, since zero would stay zero at each step.
std::string incompressible_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  uint32_t x = 2463534242u;
  for (char& c : bytes) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<char>(x);
  }
  return bytes;
}

// Keeps the order in which the events were recorded. Reading as float lets tests compare with
// literals such as 0.87f exactly.
std::vector<float> event_payloads(const CmdResult& result, const std::string& event) {
  std::vector<float> out;
  for (const Json& r : result.records_with("event")) {
    if (r["event"] == event) out.push_back(r["payload"].get<float>());
  }
  return out;
}

// Returns the exit code, 128 plus the signal number if a signal ended the program (137 for signal
// 9), or -1 if it could not be started. Output goes to a temporary file instead of a pipe, so a
// program that prints a lot cannot block while this waits for it. argv_text must hold at least the
// program's name.
int run_program(const std::vector<std::string>& argv_text, std::string* out,
                const std::vector<std::string>& extra_env) {
  char name[] = "/tmp/tesmora-program-XXXXXX";
  int fd = ::mkstemp(name);
  if (fd < 0) return -1;
  std::vector<std::string> args = argv_text;
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
  env_text.insert(env_text.end(), extra_env.begin(), extra_env.end());
  // Pointers are taken only once env_text is complete, because a growing vector moves its strings.
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Both streams share one open file and so one write position; they append after each other
  // instead of overwriting.
  posix_spawn_file_actions_adddup2(&actions, fd, 1);
  posix_spawn_file_actions_adddup2(&actions, fd, 2);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  int status = -1;
  if (rc == 0) {
    // A signal caught by the test process can interrupt the wait, which is then simply repeated.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ::close(fd);
  if (out) *out = read_file(name);
  ::unlink(name);
  if (rc != 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void write_zip(const fs::path& file, const std::vector<ZipEntry>& entries) {
  int code = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!z) {
    ADD_FAILURE() << "cannot write " << file;
    return;
  }
  // libzip reads the buffers only in zip_close, so the copies must live until then. Each is held
  // by pointer so that its address stays put as the vector grows.
  std::vector<std::unique_ptr<std::string>> held;
  for (const auto& e : entries) {
    auto& bytes = held.emplace_back(std::make_unique<std::string>(e.bytes));
    zip_source_t* src = zip_source_buffer(z, bytes->data(), bytes->size(), 0);
    zip_int64_t i = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
    EXPECT_GE(i, 0) << e.name;
    // The upper 16 bits of the attributes hold the Unix file mode. S_IFLNK there makes the entry a
    // symbolic link, with its bytes as the target.
    if (e.link) zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777) << 16);
    if (e.encrypted) {
      EXPECT_EQ(zip_file_set_encryption(z, zip_uint64_t(i), ZIP_EM_AES_256, "a password"), 0) << e.name;
    }
  }
  EXPECT_EQ(zip_close(z), 0);
}

// Digests come from the bytes passed here, not from an archive, so a test can list the original
// bytes and pack altered ones.
std::string manifest_of(const std::vector<ZipEntry>& files, const std::string& extra, int version) {
  Json entries = Json::array();
  for (const auto& f : files) entries.push_back({{"path", f.name}, {"sha256_hex", sha256_hex(f.bytes)}});
  Json m = {
      {"formatVersion", version}, {"exportedAtUnixSecs", 1}, {"exporterAppSemver", "1.0.0"}, {"entries", entries}};
  std::string text = m.dump();
  // Puts extra, raw JSON members without outer braces, just before the closing brace. The object
  // already has members, so the leading comma is valid.
  if (!extra.empty()) text.insert(text.size() - 1, "," + extra);
  return text;
}

// Takes the database out of a real backup, runs sql on it and packs it under a fresh digest, so
// the edit itself does not break the manifest. Other entries of the real backup, such as images,
// are not carried over.
fs::path edited_pack(const CmdEnv& env, const fs::path& real, const std::string& name, const std::string& kind,
                     const std::string& sql, const std::optional<std::string>& bound) {
  const fs::path db = env.root() / (name + ".db");
  std::ofstream(db, std::ios::binary) << zip_entry(real, "storage/tesmora.db");
  sqlite3* conn = nullptr;
  EXPECT_EQ(sqlite3_open(db.c_str(), &conn), SQLITE_OK);
  // Statement after statement; the bound text goes to those with a "?".
  for (const char* next = sql.c_str(); next && *next;) {
    sqlite3_stmt* stmt = nullptr;
    // Compiles one statement and moves next past it. sqlite3_exec would run the whole text but
    // cannot bind values.
    EXPECT_EQ(sqlite3_prepare_v2(conn, next, -1, &stmt, &next), SQLITE_OK) << sqlite3_errmsg(conn);
    if (!stmt) break;  // only white space was left
    if (bound && sqlite3_bind_parameter_count(stmt) > 0)
      sqlite3_bind_text(stmt, 1, bound->c_str(), -1, SQLITE_TRANSIENT);
    // SQLITE_DONE is expected at the first step, so a statement that returns rows counts as a
    // failure.
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE) << sqlite3_errmsg(conn);
    sqlite3_finalize(stmt);
  }
  // Closing comes before read_file so that changes held in a write-ahead log, if the database uses
  // one, reach the file itself.
  sqlite3_close(conn);
  const ZipEntry database{"storage/tesmora.db", read_file(db)};
  const fs::path zip = env.root() / (name + ".zip");
  write_zip(zip,
            {{"tesmora_backup_manifest.json", manifest_of({database}, R"("archiveKind":")" + kind + "\"")}, database});
  return zip;
}

std::vector<std::pair<std::string, std::string>> zip_entries(const fs::path& file) {
  std::vector<std::pair<std::string, std::string>> out;
  int code = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_RDONLY, &code);
  if (!z) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(z, zip_uint64_t(i), 0, &st);
    std::string bytes(st.size, '\0');
    zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
    zip_fread(f, bytes.data(), bytes.size());
    zip_fclose(f);
    out.emplace_back(st.name, bytes);
  }
  // Closes the archive without writing anything back. The names and bytes were copied out before,
  // as st.name belongs to the archive.
  zip_discard(z);
  return out;
}

// An empty result can mean an archive that does not open, a name that is not in it, or an entry of
// no bytes.
std::string zip_entry(const fs::path& file, const std::string& name) {
  int code = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_RDONLY, &code);
  if (!z) return {};
  std::string bytes;
  zip_stat_t st;
  if (zip_stat(z, name.c_str(), 0, &st) == 0) {
    bytes.resize(st.size);
    zip_file_t* f = zip_fopen(z, name.c_str(), 0);
    if (f) {
      zip_fread(f, bytes.data(), bytes.size());
      zip_fclose(f);
    }
  }
  zip_discard(z);
  return bytes;
}

}  // namespace tesmora::e2e
