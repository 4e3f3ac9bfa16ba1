// The guide and step commands through the headless driver, on a real
// tesmora.db and real screenshot files in the storage folder.

#include <gtest/gtest.h>
#include <spng.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "db/connection.h"
#include "e2e/guides/cmd_session.h"
#include "util/base64.h"
#include "util/id.h"

namespace tesmora::e2e {
namespace {

namespace fs = std::filesystem;

// Every byte of the picture, alpha included, is `shade`, so the same shade gives the same file
// bytes. The tests rely on that: they compare a stored screenshot with a fresh png_of(10) instead
// of keeping a copy.
std::string png_of(uint8_t shade) {
  // 4 wide by 4 high by 4 channels is 64 bytes. The size must agree with the header set below,
  // because SPNG_FMT_PNG takes the pixels in the header's own layout.
  std::vector<uint8_t> pixels(4 * 4 * 4, shade);
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  // Has to come before the encoding: without an output buffer or stream the encoder has nowhere to
  // write.
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = 4;
  ihdr.height = 4;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  spng_set_ihdr(ctx, &ihdr);
  spng_encode_image(ctx, pixels.data(), pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  size_t len = 0;
  int error = 0;
  // The caller owns this buffer. Its bytes are copied into the string, then it is released with
  // free(), apart from the context.
  void* buffer = spng_get_png_buffer(ctx, &len, &error);
  std::string png(static_cast<const char*>(buffer), len);
  std::free(buffer);
  spng_ctx_free(ctx);
  return png;
}

// A file that cannot be opened reads as an empty string, not as an error, so an expectation on
// known bytes also shows that the file is there.
std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// An output stream does not create folders, so the parents are made first. The temporary stream
// closes at the end of its statement, which puts the bytes on disk before the next command is
// sent.
void write_file(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// Statements on the driver's database while it runs, as a second program would.
void sql(const CmdSession& session, const std::string& text, const std::vector<std::string>& binds) {
  db::ConnectionOptions options;
  options.file = session.storage_dir() / "tesmora.db";
  auto conn = db::Connection::open(options);
  // The ASSERT macros leave only this function: a statement that fails marks the test as failed,
  // but the caller runs on.
  ASSERT_TRUE(conn.ok()) << conn.error();
  auto stmt = (*conn)->prepare(text);
  ASSERT_TRUE(stmt.ok()) << stmt.error();
  // Parameters count from 1, so binds[0] fills the first question mark.
  for (size_t i = 0; i < binds.size(); ++i) ASSERT_TRUE(stmt->bind(static_cast<int>(i + 1), binds[i]).ok());
  ASSERT_TRUE(stmt->run().ok());
}

// A recorded step with a screenshot, as the recorder leaves it.
std::string add_screenshot_step(const CmdSession& session, const std::string& guide, int order, uint8_t shade) {
  const std::string id = new_uuid_v4();
  // Relative to the storage folder, which is the form the image_path column holds. The picture's
  // name is a second id, not the step's.
  const std::string path = "projects/" + guide + "/images/" + new_uuid_v4() + ".png";
  // The file is written before its row, so a driver working at the same time does not find a row
  // whose picture is still to come.
  write_file(session.storage_dir() / path, png_of(shade));
  // The order goes into the text because sql() binds strings only. The row bypasses the driver, so
  // the guide's collaboration_version does not move.
  sql(session,
      "INSERT INTO steps (id, project_id, order_index, action_type, instruction_raw, image_path, click_x, click_y, "
      "is_masked) VALUES (?, ?, " +
          std::to_string(order) + ", 'click', 'Click here:', ?, 10, 20, 0)",
      {id, guide, path});
  return id;
}

// An id that is not in the list gives a default Json, so it is the caller's comparison that fails.
Json step_of(const Json& steps, const std::string& id) {
  for (const Json& step : steps)
    if (step["id"] == id) return step;
  return Json();
}

// Looks in the local library only. -1 stands for a guide that is not listed and cannot be taken
// for a version, since a new guide has 0.
int version_of(CmdSession& session, const std::string& guide) {
  for (const Json& p : session.ok("get_projects", {{"libraryId", "local"}}))
    if (p["id"] == guide) return p["collaboration_version"].get<int>();
  return -1;
}

TEST(GuidesThroughTheDriver, AGuideFromCreationToDeletion) {
  CmdSession s("machine-e2e", "e2e-host");
  EXPECT_EQ(s.ok("get_projects", {{"libraryId", "local"}}), Json::array());
  EXPECT_EQ(s.error("create_project", {{"title", " \t "}}), "Title cannot be empty.");
  const Json guide = s.ok("create_project", {{"title", " Demo "}, {"libraryId", "local"}});
  const std::string g = guide["id"];
  // The title is kept with its outer spaces; blanks matter only when there is nothing else, as in
  // the refusal above.
  EXPECT_EQ(guide["title"], " Demo ");
  EXPECT_EQ(guide["author_name"], "e2e-host");
  EXPECT_EQ(guide["last_machine_id"], "machine-e2e");
  EXPECT_EQ(guide["created_at"], guide["updated_at"]);
  EXPECT_EQ(s.ok("update_project", {{"id", g}, {"title", "Demo"}, {"description", "About"}}), nullptr);

  // Blank steps at chosen positions.
  const Json step = s.ok("insert_empty_step", {{"projectId", g}, {"orderIndex", 1}, {"actionType", "step"}});
  // The same position again: this step takes place 1 and the earlier one moves to 2.
  const Json info = s.ok("insert_empty_step", {{"projectId", g}, {"orderIndex", 1}, {"actionType", "information"}});
  EXPECT_EQ(info["instruction_raw"], "New information");
  const std::string shot = add_screenshot_step(s, g, 3, 10);
  Json steps = s.ok("get_steps", {{"projectId", g}, {"libraryId", "local"}});
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0]["id"], info["id"]);
  EXPECT_EQ(steps[1]["id"], step["id"]);
  EXPECT_EQ(steps[1]["order_index"], 2);
  EXPECT_EQ(steps[2]["id"], shot);
  // Creation leaves 0, the update adds one and each insertion one: 3. The screenshot step, written
  // straight to the database, adds nothing.
  EXPECT_EQ(version_of(s, g), 3);

  // Texts and framing, each one touch of the guide.
  s.ok("update_step_instruction", {{"id", shot}, {"projectId", g}, {"instruction", "Press Save"}});
  s.ok("update_step_description", {{"id", shot}, {"projectId", g}, {"description", "Top right"}});
  s.ok("update_step_viewport", {{"id", shot}, {"projectId", g}, {"zoom", 2}, {"x", -40}, {"y", 15}});
  Json stored = step_of(s.ok("get_steps", {{"projectId", g}}), shot);
  EXPECT_EQ(stored["instruction_edited"], "Press Save");
  EXPECT_EQ(stored["instruction_raw"], "Click here:");
  EXPECT_EQ(stored["description"], "Top right");
  // Compared as text to pin how the numbers are written: the zoom goes in as 2 and comes out as
  // 2.0, while x and y stay whole. The order of the keys counts too.
  EXPECT_NE(stored.dump().find("\"viewport_zoom\":2.0,\"viewport_x\":-40,\"viewport_y\":15"), std::string::npos)
      << stored.dump();
  EXPECT_EQ(version_of(s, g), 6);

  // Order: by ids, then the page's renumbered list.
  s.ok("reorder_steps", {{"projectId", g}, {"stepIds", {shot, step["id"], info["id"]}}});
  steps = s.ok("get_steps", {{"projectId", g}});
  EXPECT_EQ(steps[0]["id"], shot);
  // One call, one touch, however many steps move: 6 becomes 7.
  EXPECT_EQ(version_of(s, g), 7);
  // The list reads shot, step, info, and the indexes become 3, 2, 1, so info comes first once they
  // are stored.
  for (size_t i = 0; i < steps.size(); ++i) steps[i]["order_index"] = static_cast<int>(steps.size() - i);
  s.ok("update_step_order", {{"steps", steps}, {"libraryId", "local"}});
  EXPECT_EQ(s.ok("get_steps", {{"projectId", g}})[0]["id"], info["id"]);
  // Unlike reorder_steps, this call with its three steps raises the version by three, from 7 to
  // 10.
  EXPECT_EQ(version_of(s, g), 10);

  // Masking replaces the screenshot; a bad picture leaves it.
  const fs::path file = s.storage_dir() / stored["image_path"].get<std::string>();
  // Two symbols carry 12 bits for one byte, so the last four must be zero. The h is 33, or 100001,
  // and leaves 0001; it is character 104 at offset 1.
  EXPECT_EQ(s.error("save_masked_image", {{"id", shot}, {"projectId", g}, {"base64Image", "Zh=="}}),
            "Invalid last symbol 104, offset 1.");
  EXPECT_EQ(read_file(file), png_of(10));
  const std::string masked = png_of(0);
  s.ok("save_masked_image",
       {{"id", shot}, {"projectId", g}, {"base64Image", "data:image/png;base64," + base64_encode(masked)}});
  EXPECT_EQ(read_file(file), masked);
  EXPECT_EQ(step_of(s.ok("get_steps", {{"projectId", g}}), shot)["is_masked"], true);

  // Several guides at once, empty ones left out.
  const std::string empty = s.ok("create_project", {{"title", "Empty"}})["id"];
  const Json by_guide = s.ok("get_steps_for_project_ids", {{"projectIds", {g, empty}}});
  // The guide without steps has no key at all, not an empty list.
  EXPECT_EQ(by_guide.size(), 1u);
  EXPECT_EQ(by_guide[g].size(), 3u);
  // One malformed id fails the whole call, even beside a good one.
  EXPECT_EQ(s.error("get_steps_for_project_ids", {{"projectIds", {g, "nope"}}}), "Invalid identifier format.");

  // Deleting a step takes its screenshot; deleting the guide its folder.
  s.ok("delete_step", {{"id", shot}, {"projectId", g}});
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(s.error("delete_step", {{"id", shot}, {"projectId", g}}), "Step not found");
  // Puts a picture back, so that deleting the guide has a folder with content to remove.
  add_screenshot_step(s, g, 9, 30);
  EXPECT_TRUE(fs::exists(s.storage_dir() / "projects" / g / "images"));
  EXPECT_EQ(s.ok("delete_project", {{"id", g}, {"libraryId", "local"}}), nullptr);
  EXPECT_FALSE(fs::exists(s.storage_dir() / "projects" / g));
  // Steps of a deleted guide are an empty list, not an error.
  EXPECT_EQ(s.ok("get_steps", {{"projectId", g}}), Json::array());
  EXPECT_EQ(s.ok("get_projects").size(), 1u);
  EXPECT_EQ(s.finish(), 0);
}

TEST(GuidesThroughTheDriver, ErrorTextsOfTheFrame) {
  CmdSession s("machine-e2e", "e2e-host");
  const std::string g = s.ok("create_project", {{"title", "G"}})["id"];
  const std::string unknown = new_uuid_v4();
  struct Case {
    std::string command;
    Json args;
    std::string error;
  };
  // In the reorder case the well-formed but unknown id comes first, yet the answer is about the
  // format of the second.
  const std::vector<Case> cases = {
      {"update_project", {{"id", "x"}, {"title", "T"}}, "Invalid identifier format."},
      {"delete_project", {{"id", g}, {"libraryId", "team-x"}}, "Library pool not found for ID: team-x"},
      {"get_steps", {{"projectId", g}, {"libraryId", "team-x"}}, "Library pool not found for ID: team-x"},
      {"delete_step", {{"id", unknown}, {"projectId", g}}, "Step not found"},
      {"save_masked_image", {{"id", unknown}, {"projectId", g}, {"base64Image", ""}}, "Step not found"},
      {"reorder_steps", {{"projectId", g}, {"stepIds", {unknown, "bad"}}}, "Invalid identifier format."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(s.error(c.command, c.args), c.error);
  }
  // Another machine's lock on the row.
  sql(s, "UPDATE projects SET lock_machine_id = 'other', lock_expires_at = '2200-01-01T00:00:00+00:00' WHERE id = ?",
      {g});
  // The lock holds because its machine is not machine-e2e and its expiry lies far ahead.
  EXPECT_EQ(s.error("update_project", {{"id", g}, {"title", "T"}}), "Project is locked by another user.");
  EXPECT_EQ(s.error("insert_empty_step", {{"projectId", g}, {"orderIndex", 1}, {"actionType", "step"}}),
            "Project is locked by another user.");
  // Refused commands leave the version where creation put it.
  EXPECT_EQ(version_of(s, g), 0);
  EXPECT_EQ(s.finish(), 0);
}

// Image paths that point elsewhere: the mask is refused, the deletion takes
// the row only, and no file changes.
TEST(GuidesThroughTheDriver, UnsafeImagePathsTouchNoFile) {
  CmdSession s("machine-e2e", "e2e-host");
  const std::string g = s.ok("create_project", {{"title", "G"}})["id"];
  const std::string other = s.ok("create_project", {{"title", "Other"}})["id"];
  add_screenshot_step(s, other, 1, 50);
  // Beside the storage folder, where "../x.png" leads from inside it.
  write_file(s.storage_dir().parent_path() / "x.png", "outside");

  std::string victim_path;
  for (const Json& step : s.ok("get_steps", {{"projectId", other}})) victim_path = step["image_path"];
  // A file in the storage folder but in no guide, one above that folder, and a picture of another
  // guide.
  for (const std::string& path : {std::string("tesmora.db"), std::string("../x.png"), victim_path}) {
    SCOPED_TRACE(path);
    // The step starts with a proper path and is then pointed elsewhere in its row.
    const std::string id = add_screenshot_step(s, g, 1, 1);
    sql(s, "UPDATE steps SET image_path = ? WHERE id = ?", {path, id});
    const std::string before_victim = read_file(s.storage_dir() / victim_path);
    EXPECT_EQ(s.error("save_masked_image", {{"id", id}, {"projectId", g}, {"base64Image", base64_encode(png_of(9))}}),
              "The step's image path is not in its guide's images folder.");
    EXPECT_EQ(s.ok("delete_step", {{"id", id}, {"projectId", g}}), nullptr);
    EXPECT_EQ(read_file(s.storage_dir() / victim_path), before_victim);
    EXPECT_EQ(read_file(s.storage_dir().parent_path() / "x.png"), "outside");
    EXPECT_TRUE(fs::exists(s.storage_dir() / "tesmora.db"));
  }
  EXPECT_EQ(s.ok("get_steps", {{"projectId", other}}).size(), 1u);
  EXPECT_EQ(s.ok("get_steps", {{"projectId", g}}), Json::array());
  EXPECT_EQ(s.finish(), 0);
}

// Backups of a library that is being edited while they run: screenshots
// masked (a file written through a temporary name), steps deleted with their
// pictures and added with new ones, guides made and deleted with their
// folders. Every backup succeeds and holds a database that reads.
TEST(GuidesThroughTheDriver, BackupsOfALibraryBeingEditedAllSucceed) {
  CmdSession s("machine-e2e", "e2e-host");
  const std::string g = s.ok("create_project", {{"title", "Busy"}})["id"];
  std::vector<std::string> shots;
  for (int i = 0; i < 20; ++i) shots.push_back(add_screenshot_step(s, g, i + 1, static_cast<uint8_t>(i)));
  const fs::path backups = s.root() / "backups";
  const std::string masked = "data:image/png;base64," + base64_encode(png_of(200));
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    const fs::path zip = backups / ("b" + std::to_string(round) + ".zip");
    // send() does not wait for the answer, so the edits below can reach the driver while the
    // backup is still at work.
    const int backup = s.send("export_tesmora_backup", {{"destinationPath", zip.string()}});
    std::vector<int> edits;
    edits.push_back(
        s.send("save_masked_image", {{"id", shots[round % 20]}, {"projectId", g}, {"base64Image", masked}}));
    // Seven slots ahead of the masked one, so the two edits never meet in a round: round 0 masks
    // slot 0 and deletes slot 7. The slot then gets a new step, which round 7 masks.
    edits.push_back(s.send("delete_step", {{"id", shots[(round + 7) % 20]}, {"projectId", g}}));
    shots[(round + 7) % 20] = add_screenshot_step(s, g, 100 + round, static_cast<uint8_t>(round));
    const int made = s.send("create_project", {{"title", "Passing " + std::to_string(round)}});
    const Answer answer = s.await(backup);
    EXPECT_TRUE(answer.ok) << answer.err.value_or("");
    // Awaited before the next round, which may use the same slots.
    for (int id : edits) EXPECT_TRUE(s.await(id).ok);
    const Answer guide = s.await(made);
    ASSERT_TRUE(guide.ok);
    EXPECT_TRUE(s.call("delete_project", {{"id", (*guide.ok)["id"]}, {"libraryId", "local"}}).ok);
    const Answer inspected = s.call("inspect_backup_archive", {{"zipPath", zip.string()}});
    ASSERT_TRUE(inspected.ok) << inspected.err.value_or("");
    // Busy is there throughout. Whether the passing guide is in the archive depends on timing, so
    // the count has only a lower bound.
    EXPECT_GE(inspected.ok->at("projects").size(), 1u);
  }
  EXPECT_EQ(s.finish(), 0);
}

}  // namespace
}  // namespace tesmora::e2e
