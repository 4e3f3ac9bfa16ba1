// Two machines on one team folder through the headless driver: each a
// tesmora-cmd of its own machine id, data, cache and state folders, the
// connectivity probes answered by a loopback server.

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "collaboration/locks.h"
#include "collaboration/project_file.h"
#include "e2e/guides/cmd_session.h"
#include "e2e/guides/team_session.h"
#include "images/decode.h"
#include "images/png_encode.h"
#include "support/loopback_http_server.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"
#include "util/id.h"
#include "util/read_file.h"
#include "util/time.h"

namespace tesmora::e2e {
namespace {

namespace fs = std::filesystem;
constexpr const char* kUpdated = "collaboration_registry_updated";

std::string title_in(CmdSession& s, const std::string& library, const std::string& guide) {
  for (const Json& g : s.ok("get_projects", {{"libraryId", library}})) {
    if (g["id"] == guide) return g["title"];
  }
  return "";
}

// Reads the events of a session until its cache shows the title.
void wait_for_title(CmdSession& s, const std::string& library, const std::string& guide, const std::string& title) {
  for (std::size_t n = s.events(kUpdated).size() + 1; title_in(s, library, guide) != title; ++n) {
    s.wait_for_nth_event(kUpdated, n);
  }
}

std::string team_title(const fs::path& team, const std::string& guide) {
  auto file = collaboration::read_project_file(team / "projects" / guide);
  return file.ok() ? file.value().project.title : "";
}

// The events a call sent, in order: those read after `from`.
std::vector<std::string> events_since(const CmdSession& s, std::size_t from) {
  auto names = s.event_names();
  return {names.begin() + static_cast<std::ptrdiff_t>(from), names.end()};
}

TEST(SharedGuidesE2E, TwoMachinesTakeTurnsAndNothingIsLost) {
  test::LoopbackHttpServer probe(no_content);
  test::TempDir shared;
  const fs::path team = shared / "team";
  fs::create_directories(team);
  CmdSession a("machine-a", "host-a");
  CmdSession b("machine-b", "host-b");
  const std::string lib_a = join_team(a, probe, team, "Ana");

  // A shares a guide of its own.
  const std::string guide = a.ok("create_project", {{"title", "Onboarding"}})["id"];
  std::size_t mark = a.event_names().size();
  EXPECT_EQ(a.ok("move_to_library", {{"libraryId", lib_a}, {"projectId", guide}, {"createMissingFolder", false}}),
            nullptr);
  auto sent = events_since(a, mark);
  const auto changed = std::find(sent.begin(), sent.end(), "projects_changed");
  ASSERT_NE(changed, sent.end());
  EXPECT_NE(std::find(sent.begin(), changed, kUpdated), changed);
  EXPECT_EQ(team_title(team, guide), "Onboarding");
  EXPECT_EQ(a.ok("get_projects", {{"libraryId", "local"}}).size(), 0u);

  const std::string lib_b = join_team(b, probe, team, "Ben");
  EXPECT_EQ(title_in(b, lib_b, guide), "Onboarding");
  // Who shared it is who teammates hear of.
  for (const Json& g : b.ok("get_projects", {{"libraryId", lib_b}})) {
    if (g["id"] == guide) {
      EXPECT_EQ(g["last_author"], "Ana") << g.dump();
    }
  }

  // A takes the lock: B may neither take it nor edit.
  EXPECT_EQ(a.ok("acquire_edit_lock", {{"libraryId", lib_a}, {"projectId", guide}}), true);
  EXPECT_EQ(b.ok("acquire_edit_lock", {{"libraryId", lib_b}, {"projectId", guide}}), false);
  EXPECT_EQ(b.error("update_project", {{"id", guide}, {"title", "Ben was here"}, {"libraryId", lib_b}}),
            "Project is locked by another user.");
  // A edits, renews and releases; B sees the edit after its sync.
  a.ok("update_project", {{"id", guide}, {"title", "Edited by Ana"}, {"libraryId", lib_a}});
  EXPECT_EQ(a.ok("acquire_edit_lock", {{"libraryId", lib_a}, {"projectId", guide}}), true);
  EXPECT_EQ(team_title(team, guide), "Onboarding");  // not published before the release
  EXPECT_EQ(a.ok("release_edit_lock", {{"libraryId", lib_a}, {"projectId", guide}}), nullptr);
  EXPECT_EQ(team_title(team, guide), "Edited by Ana");
  auto release_lock = collaboration::read_lock_as_written(team, guide);
  ASSERT_TRUE(release_lock.has_value());
  EXPECT_TRUE(release_lock->releasing);
  EXPECT_EQ(release_lock->display_name, "Ana");
  wait_for_title(b, lib_b, guide, "Edited by Ana");

  // B takes over, edits, and then sleeps past its lock's expiry.
  EXPECT_EQ(b.ok("acquire_edit_lock", {{"libraryId", lib_b}, {"projectId", guide}}), true);
  b.ok("update_project", {{"id", guide}, {"title", "Ben's draft"}, {"libraryId", lib_b}});
  auto expired = collaboration::read_lock_as_written(team, guide).value();
  EXPECT_EQ(expired.machine_id, "machine-b");
  expired.expires_at = parse_timestamp("2000-01-01T00:00:00Z").value();
  ASSERT_TRUE(collaboration::write_edit_lock(team, guide, expired).ok());
  EXPECT_EQ(a.ok("acquire_edit_lock", {{"libraryId", lib_a}, {"projectId", guide}}), true);
  a.ok("update_project", {{"id", guide}, {"title", "Ana again"}, {"libraryId", lib_a}});
  EXPECT_EQ(a.ok("release_edit_lock", {{"libraryId", lib_a}, {"projectId", guide}}), nullptr);
  // B's release publishes nothing over A's version, and keeps B's draft.
  const std::string refused = b.error("release_edit_lock", {{"libraryId", lib_b}, {"projectId", guide}});
  EXPECT_NE(refused.find("your edits were not published"), std::string::npos) << refused;
  EXPECT_EQ(team_title(team, guide), "Ana again");
  bool draft_kept = false;
  for (const auto& entry : fs::recursive_directory_iterator(b.root() / "state")) {
    draft_kept |= entry.path().string().find(guide + ".db.outdated-") != std::string::npos;
  }
  EXPECT_TRUE(draft_kept);

  // A takes the guide back into its own library.
  wait_for_title(a, lib_a, guide, "Ana again");
  mark = a.event_names().size();
  EXPECT_EQ(a.ok("move_to_local", {{"libraryId", lib_a}, {"projectId", guide}}), nullptr);
  sent = events_since(a, mark);
  // The move ends by telling the page; A's own watcher may see the team
  // folder change meanwhile and announce the library once more after it.
  const auto told = std::find(sent.begin(), sent.end(), "projects_changed");
  ASSERT_NE(told, sent.end());
  for (auto after = std::next(told); after != sent.end(); ++after) EXPECT_EQ(*after, kUpdated);
  EXPECT_EQ(a.ok("get_projects", {{"libraryId", "local"}})[0]["title"], "Ana again");
  EXPECT_FALSE(fs::exists(team / "projects" / guide));
  EXPECT_EQ(a.error("move_to_local", {{"libraryId", lib_a}, {"projectId", "../../etc"}}), "Invalid identifier format.");
}

// Cut off before its folder was swapped in, the release is published at the
// next start; cut off after, it was published, and its working copy is not
// kept aside as edits that might be lost.
TEST(SharedGuidesE2E, AReleaseCutOffMidMergeIsPublishedAtTheNextStart) {
  test::LoopbackHttpServer probe(no_content);
  for (const std::string step : {"publish staged", "publish trash deleted"}) {
    SCOPED_TRACE(step);
    test::TempDir root;
    const fs::path team = root / "team";
    fs::create_directories(team);
    std::string lib, guide;
    {
      CmdSession a("machine-a", "host-a", {"--crash-at-step", step}, {}, root.path());
      lib = join_team(a, probe, team, "Ana");
      guide = a.ok("create_project", {{"title", "Draft"}})["id"];
      a.ok("move_to_library", {{"libraryId", lib}, {"projectId", guide}, {"createMissingFolder", false}});
      EXPECT_EQ(a.ok("acquire_edit_lock", {{"libraryId", lib}, {"projectId", guide}}), true);
      a.ok("update_project", {{"id", guide}, {"title", "Final"}, {"libraryId", lib}});
      a.send("release_edit_lock", {{"libraryId", lib}, {"projectId", guide}});
      EXPECT_EQ(a.finish(), 99);
    }
    EXPECT_EQ(team_title(team, guide), step == "publish staged" ? "Draft" : "Final");
    CmdSession again("machine-a", "host-a", {}, {}, root.path());
    again.wait_for_nth_event(kUpdated, 1);
    EXPECT_EQ(team_title(team, guide), "Final");
    EXPECT_EQ(title_in(again, lib, guide), "Final");
    std::vector<std::string> leftovers;
    for (const auto& entry : fs::directory_iterator(team / "projects")) leftovers.push_back(entry.path().filename());
    EXPECT_EQ(leftovers, std::vector<std::string>{guide});
    for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
      EXPECT_EQ(entry.path().filename().string().find(".outdated-"), std::string::npos) << entry.path();
    }
    EXPECT_TRUE(again.events("collaboration_edits_set_aside").empty());
  }
}

std::vector<std::string> entries_of(const fs::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    out.push_back(it->path().filename().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool lists_guide(CmdSession& s, const std::string& library, const std::string& guide) {
  for (const Json& g : s.ok("get_projects", {{"libraryId", library}})) {
    if (g["id"] == guide) return true;
  }
  return false;
}

// A move or a delete cut off at each of its steps, as a crash ends it, then
// the next start: the guide is whole in exactly one library (or gone, for a
// delete), and nothing of the work is left in either folder.
TEST(SharedGuidesE2E, AMoveOrDeleteCutOffAtAnyStepLeavesOneWholeGuide) {
  struct Case {
    std::string action;  // "share", "unshare", "delete local", "delete shared"
    std::string step;
    std::string after;  // "local", "team" or "gone"
  };
  const std::vector<Case> cases = {
      {"share", "to library copied", "local"},
      {"share", "to library committed", "team"},
      {"share", "to library done", "team"},
      {"unshare", "to local copied", "team"},
      {"unshare", "to local placed", "team"},
      {"unshare", "to local committed", "local"},
      {"unshare", "to local left the team", "local"},
      {"unshare", "to local done", "local"},
      {"delete local", "delete folder taken", "gone"},
      {"delete local", "delete rows gone", "gone"},
      {"delete shared", "delete folder taken", "gone"},
      {"delete shared", "delete rows gone", "gone"},
  };
  test::LoopbackHttpServer probe(no_content);
  const std::vector<std::string> pictures = {"a.png", "b.png", "c.png"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action + " cut off at " + c.step);
    test::TempDir root;
    const fs::path team = root / "team";
    fs::create_directories(team);
    std::string lib, guide;
    fs::path storage;
    {
      CmdSession a("machine-a", "host-a", {"--crash-at-step", c.step}, {}, root.path());
      lib = join_team(a, probe, team, "Ana");
      guide = a.ok("create_project", {{"title", "Payroll"}})["id"];
      storage = a.storage_dir();
      fs::create_directories(storage / "projects" / guide / "images");
      for (const auto& name : pictures) {
        std::ofstream(storage / "projects" / guide / "images" / name) << std::string(4096, 'x');
      }
      const Json share = {{"libraryId", lib}, {"projectId", guide}, {"createMissingFolder", false}};
      if (c.action == "share") {
        a.send("move_to_library", share);
      } else if (c.action == "delete local") {
        a.send("delete_project", {{"id", guide}});
      } else {
        a.ok("move_to_library", share);
        if (c.action == "unshare") a.send("move_to_local", {{"libraryId", lib}, {"projectId", guide}});
        if (c.action == "delete shared") a.send("delete_project", {{"id", guide}, {"libraryId", lib}});
      }
      ASSERT_EQ(a.finish(), 99) << a.stderr_text();
    }
    CmdSession again("machine-a", "host-a", {}, {}, root.path());
    again.wait_for_nth_event(kUpdated, 1);
    EXPECT_EQ(lists_guide(again, "local", guide), c.after == "local");
    EXPECT_EQ(lists_guide(again, lib, guide), c.after == "team");
    const auto expect_whole = [&](const fs::path& folder) { EXPECT_EQ(entries_of(folder / "images"), pictures); };
    if (c.after == "local") expect_whole(storage / "projects" / guide);
    if (c.after == "team") {
      expect_whole(team / "projects" / guide);
      EXPECT_EQ(team_title(team, guide), "Payroll");
    }
    using Names = std::vector<std::string>;
    EXPECT_EQ(entries_of(storage / "projects"), c.after == "local" ? Names{guide} : Names{});
    EXPECT_EQ(entries_of(team / "projects"), c.after == "team" ? Names{guide} : Names{});
    for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
      EXPECT_NE(entry.path().extension(), ".move") << entry.path();
    }
    // And the guide moves on from there.
    if (c.after == "local") {
      EXPECT_EQ(again.ok("move_to_library", {{"libraryId", lib}, {"projectId", guide}, {"createMissingFolder", false}}),
                nullptr);
    }
    if (c.after == "team") {
      EXPECT_EQ(again.ok("move_to_local", {{"libraryId", lib}, {"projectId", guide}}), nullptr);
    }
  }
}

// The reasons of availability, and the probes as the Part gives them: 204 is
// online at once, a server error then any answer is online, silence is not.
// How often a marker occurs in a text.
std::size_t occurrences(const std::string& text, const std::string& marker) {
  std::size_t n = 0;
  for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) ++n;
  return n;
}

std::string whole_file(const fs::path& file) { return read_whole_file(file).value_or(""); }

// A teammate's guide whose screenshots lead outside the team folder: one a
// link to a picture elsewhere, one a path that climbs out, one absolute.
// Read by a program running as an unprivileged user, the team export, the
// move to My Guides, the local exports, a guide pack and a backup hold the
// guide's own screenshot and nothing of the picture outside.
TEST(SharedGuidesE2E, WhatATeamFolderNamesOutsideItIsNeverRead) {
  test::LoopbackHttpServer probe(no_content);
  test::TempDir shared;
  const fs::path team = shared / "team", outside = shared / "outside", out = shared / "out";
  fs::create_directories(outside);
  fs::create_directories(out);
  RgbaImage own(320, 200), secret(320, 200);
  for (std::size_t i = 0; i < own.pixels.size(); ++i) {
    own.pixels[i] = i % 4 == 3 ? 255 : 40;
    secret.pixels[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>(200 + i % 3);
  }
  ASSERT_TRUE(images::write_png_file(outside / "secret.png", secret).ok());
  const std::string secret_bytes = whole_file(outside / "secret.png");

  const std::string id = new_uuid_v4();
  collaboration::ProjectExportData data;
  data.project.id = id;
  data.project.title = "Payroll";
  data.project.created_at = parse_timestamp("2026-12-01T09:00:00Z").value();
  data.project.updated_at = data.project.created_at;
  data.project.theme_id = "default";
  data.project.collaboration_version = 1;
  const std::string images = "projects/" + id + "/images/";
  for (const std::string& path : {images + "own.png", images + "linked.png", images + "../../../../outside/secret.png",
                                  (outside / "secret.png").string()}) {
    db::models::Step step;
    step.id = new_uuid_v4();
    step.project_id = id;
    step.order_index = static_cast<int64_t>(data.steps.size());
    step.action_type = "click";
    step.instruction_raw = "Click here:";
    step.image_path = path;
    data.steps.push_back(step);
  }
  data.project.step_count = static_cast<int64_t>(data.steps.size());
  ASSERT_TRUE(collaboration::write_project_file(team, id, data).ok());
  fs::create_directories(team / images);
  ASSERT_TRUE(images::write_png_file(team / images / "own.png", own).ok());
  fs::create_symlink(outside / "secret.png", team / images / "linked.png");
  test::hand_over_to_nobody(shared.path());

  CmdSession b("machine-b", "host-b", {}, {}, std::nullopt, /*unprivileged=*/true);
  const std::string lib = join_team(b, probe, team, "Ben");
  ASSERT_EQ(title_in(b, lib, id), "Payroll");
  auto step_images = [](const std::string& page) { return occurrences(page, "class=\"step-image\""); };

  b.ok("export_project_to_html", {{"id", id}, {"libraryId", lib}, {"targetPath", (out / "team.html").string()}});
  EXPECT_EQ(step_images(whole_file(out / "team.html")), 1u);

  // Moved to My Guides, the guide keeps its own screenshot only.
  const Answer moved = b.call("move_to_local", {{"libraryId", lib}, {"projectId", id}});
  ASSERT_TRUE(moved.ok) << moved.err.value_or("");
  const Json steps = b.ok("get_steps", {{"projectId", id}, {"libraryId", "local"}});
  ASSERT_EQ(steps.size(), 4u);
  std::size_t with_picture = 0;
  for (const Json& step : steps) {
    const std::string path = step["image_path"];
    if (path == "NONE") continue;
    ++with_picture;
    EXPECT_EQ(path.rfind("projects/" + id + "/images/", 0), 0u) << path;
    EXPECT_EQ(path.find(".."), std::string::npos) << path;
  }
  // The link was not copied: its step points at a screenshot that is not
  // there, as one deleted by hand would.
  EXPECT_EQ(with_picture, 2u);
  for (const auto& entry : fs::recursive_directory_iterator(b.storage_dir())) {
    EXPECT_FALSE(entry.is_symlink()) << entry.path();
    if (entry.is_regular_file()) {
      EXPECT_NE(whole_file(entry.path()), secret_bytes) << entry.path();
    }
  }

  b.ok("export_project_to_html", {{"id", id}, {"libraryId", "local"}, {"targetPath", (out / "local.html").string()}});
  EXPECT_EQ(step_images(whole_file(out / "local.html")), 1u);
  b.ok("export_project_to_markdown", {{"id", id}, {"libraryId", "local"}, {"targetPath", (out / "local.md").string()}});
  EXPECT_EQ(occurrences(whole_file(out / "local.md"), "![Step"), 1u);
  b.ok("export_tesmora_guide_pack", {{"destinationPath", (out / "pack.zip").string()}, {"projectIds", {id}}});
  b.ok("export_tesmora_backup", {{"destinationPath", (out / "backup.zip").string()}});
  for (const char* archive : {"pack.zip", "backup.zip"}) {
    int code = 0;
    zip_t* z = zip_open((out / archive).c_str(), ZIP_RDONLY, &code);
    ASSERT_NE(z, nullptr) << archive;
    std::size_t pictures = 0;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
      zip_stat_t st;
      ASSERT_EQ(zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st), 0);
      std::string bytes(st.size, '\0');
      zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(zip_fread(f, bytes.data(), bytes.size()), static_cast<zip_int64_t>(bytes.size()));
      zip_fclose(f);
      EXPECT_NE(bytes, secret_bytes) << archive << ": " << st.name;
      const std::string name = st.name;
      pictures += name.find("projects/") != std::string::npos && name.ends_with(".png");
    }
    zip_discard(z);
    EXPECT_EQ(pictures, 1u) << archive;
  }
  EXPECT_EQ(whole_file(outside / "secret.png"), secret_bytes);
  EXPECT_EQ(b.finish(), 0);
}

TEST(SharedGuidesE2E, AvailabilityReasonsAndTheConnectivityProbes) {
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  std::string mode = "204";
  test::LoopbackHttpServer probe([&](const test::HttpRequest& request) -> test::HttpResponse {
    std::unique_lock hold(mutex);
    if (mode == "204") return {204, "No Content", {}, ""};
    if (mode == "500")
      return request.target == "/check" ? test::HttpResponse{500, "Internal Server Error", {}, ""}
                                        : test::HttpResponse{404, "Not Found", {}, ""};
    released.wait(hold, [&] { return release; });  // silent until the test ends
    return {204, "No Content", {}, ""};
  });
  test::TempDir root;
  const fs::path team = root / "team";
  fs::create_directories(team);
  std::string lib, present, missing;
  {
    CmdSession s("machine-a", "host-a", {}, {}, root.path());
    lib = join_team(s, probe, team, "Ana");
    present = s.ok("create_project", {{"title", "Present"}})["id"];
    missing = s.ok("create_project", {{"title", "Missing"}})["id"];
    for (const auto& id : {present, missing}) {
      s.ok("move_to_library", {{"libraryId", lib}, {"projectId", id}, {"createMissingFolder", false}});
    }
    // The project file of one guide is gone; the other's is a version ahead
    // of the cache, which the healing pass catches up with.
    fs::rename(team / "projects" / missing, root / "missing-away");
    auto file = collaboration::read_project_file(team / "projects" / present).value();
    file.project.collaboration_version += 1;
    ASSERT_TRUE(collaboration::write_project_file(team, present, file).ok());
    Json list = s.ok("get_shared_guide_availability", {{"libraryId", lib}});
    std::map<std::string, Json> by_id;
    for (const Json& g : list) by_id[g["project_id"]] = g;
    EXPECT_EQ(by_id[present]["available"], true) << list.dump();
    EXPECT_EQ(by_id[present]["cache_version"], by_id[present]["disk_version"]);
    EXPECT_EQ(by_id[missing]["reason"], "content_missing");
    EXPECT_FALSE(by_id[missing].contains("disk_version"));
    EXPECT_EQ(s.error("acquire_edit_lock", {{"libraryId", lib}, {"projectId", missing}}),
              "This guide is not on the team folder yet.");
    // No projects folder: the team folder counts as offline.
    fs::rename(team / "projects", root / "projects-away");
    for (const Json& g : s.ok("get_shared_guide_availability", {{"libraryId", lib}})) {
      EXPECT_EQ(g["reason"], "library_offline");
    }
    fs::rename(root / "projects-away", team / "projects");
    EXPECT_EQ(s.error("get_shared_guide_availability", {{"libraryId", "nope"}}), "Library not found: nope");
  }
  {
    // A fresh process: the probes are remembered for 15 seconds per process.
    std::lock_guard hold(mutex);
    mode = "500";
  }
  {
    CmdSession s("machine-a", "host-a", {}, {}, root.path());
    s.wait_for_nth_event(kUpdated, 1);
    EXPECT_EQ(s.ok("acquire_edit_lock", {{"libraryId", lib}, {"projectId", present}}), true);
    EXPECT_EQ(s.ok("abandon_edit_lock", {{"libraryId", lib}, {"projectId", present}}), nullptr);
  }
  {
    std::lock_guard hold(mutex);
    mode = "silent";
  }
  {
    CmdSession s("machine-a", "host-a", {}, {}, root.path());
    s.wait_for_nth_event(kUpdated, 1);
    Json list = s.ok("get_shared_guide_availability", {{"libraryId", lib}});
    ASSERT_FALSE(list.empty());
    for (const Json& g : list) {
      EXPECT_EQ(g["reason"], "network_offline");
      EXPECT_TRUE(g.contains("cache_version"));
    }
    EXPECT_EQ(s.error("acquire_edit_lock", {{"libraryId", lib}, {"projectId", present}}),
              "No internet connection. Shared guides cannot be edited offline to avoid conflicts when sync resumes.");
  }
  {
    std::lock_guard hold(mutex);
    release = true;
  }
  released.notify_all();
}

}  // namespace
}  // namespace tesmora::e2e
