// Two machines whose team folders a sync client keeps in step, through the
// headless driver: each machine a tesmora-cmd with a team folder of its
// own, and between the folders a copier the test runs (sync_copier.h). The
// client carries files late, swaps in other versions, writes conflict
// copies and keeps the writers' file times; the machines' clocks disagree.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>

#include "collaboration/locks.h"
#include "collaboration/own_publishes.h"
#include "collaboration/project_file.h"
#include "collaboration/publish.h"
#include "collaboration/set_aside_edits.h"
#include "collaboration/working_copy.h"
#include "e2e/guides/cmd_session.h"
#include "e2e/guides/sync_copier.h"
#include "e2e/guides/team_session.h"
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
const std::string kSetAside(collaboration::kEditsSetAsideEvent);

// Reads the driver's events until `done` holds.
void wait_until(CmdSession& s, const std::function<bool()>& done) {
  for (std::size_t n = s.events(kUpdated).size() + 1; !done(); ++n) s.wait_for_nth_event(kUpdated, n);
}

std::optional<Json> row_of(CmdSession& s, const std::string& library, const std::string& guide) {
  for (const Json& g : s.ok("get_projects", {{"libraryId", library}})) {
    if (g["id"] == guide) return g;
  }
  return std::nullopt;
}

std::string title_in(CmdSession& s, const std::string& library, const std::string& guide) {
  auto row = row_of(s, library, guide);
  return row ? row->value("title", "") : "";
}

std::string team_title(const fs::path& team, const std::string& guide) {
  auto file = collaboration::read_project_file(team / "projects" / guide);
  return file.ok() ? file.value().project.title : "";
}

// The titles of the edits a machine keeps aside of a guide, and of what it
// remembers having published.
std::vector<std::string> kept_titles(const CmdSession& s, const std::string& guide, std::string_view marker) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(s.root() / "state", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(guide + ".db" + std::string(marker)) || name.ends_with("-wal") || name.ends_with("-shm")) {
      continue;
    }
    auto copy = collaboration::read_working_copy(it->path(), guide);
    if (copy.ok()) out.push_back(copy.value().project.title);
  }
  return out;
}

// The set-aside notices of one guide, from the n-th on.
std::vector<Json> told_of(const CmdSession& s, const std::string& guide, std::size_t from = 0) {
  std::vector<Json> out;
  const auto all = s.events(kSetAside);
  for (std::size_t i = from; i < all.size(); ++i) {
    if (all[i].value("projectId", "") == guide) out.push_back(all[i]);
  }
  return out;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Two teammates, Ana (side 0) and Ben (side 1), each with a team folder of
// their own that the copier keeps in step.
struct Team {
  test::LoopbackHttpServer probe{no_content};
  test::TempDir dir;
  fs::path folder[2];
  SyncCopier copier;
  std::unique_ptr<CmdSession> machine[2];
  std::string lib[2];

  Team() : folder{dir / "ana", dir / "ben"}, copier(folder[0], folder[1]) {
    for (const fs::path& f : folder) fs::create_directories(f);
    machine[0] = std::make_unique<CmdSession>("machine-a", "host-a");
    machine[1] = std::make_unique<CmdSession>("machine-b", "host-b");
    lib[0] = join_team(*machine[0], probe, folder[0], "Ana");
    lib[1] = join_team(*machine[1], probe, folder[1], "Ben");
  }

  CmdSession& at(int side) { return *machine[side]; }
  Json guide_args(int side, const std::string& id) const { return {{"libraryId", lib[side]}, {"projectId", id}}; }
  bool acquire(int side, const std::string& id) {
    return at(side).ok("acquire_edit_lock", guide_args(side, id)) == true;
  }
  void retitle(int side, const std::string& id, const std::string& title) {
    at(side).ok("update_project", {{"id", id}, {"title", title}, {"libraryId", lib[side]}});
  }
  Answer release(int side, const std::string& id) { return at(side).call("release_edit_lock", guide_args(side, id)); }
  std::string title(int side, const std::string& id) { return title_in(at(side), lib[side], id); }
  // Runs the copier and waits until each machine whose project files it
  // changed shows `expect(side)` (when given).
  void carry(Meeting meeting, const std::function<bool(int side)>& expect = nullptr) {
    const SyncCopier::Pass pass = copier.sync(meeting);
    for (int side : {0, 1}) {
      if (expect && pass.touched_json[side]) wait_until(at(side), [&] { return expect(side); });
    }
  }
  // A guide of Ana's, shared and carried to Ben's folder and list.
  std::string share(const std::string& title) {
    const std::string id = at(0).ok("create_project", {{"title", title}})["id"];
    at(0).ok("move_to_library", {{"libraryId", lib[0]}, {"projectId", id}, {"createMissingFolder", false}});
    carry(Meeting::Dropbox, [&](int side) { return this->title(side, id) == title; });
    return id;
  }
  // What a teammate elsewhere put in side 0's folder: the guide as it is
  // there, retitled, with that version number.
  void teammate_writes(const std::string& id, const std::string& title, int32_t version) {
    auto data = collaboration::read_project_file(folder[0] / "projects" / id).value();
    data.project.title = title;
    data.project.collaboration_version = version;
    ASSERT_TRUE(collaboration::write_project_file(folder[0], id, data).ok());
  }
  int32_t version_in(int side, const std::string& id) const {
    return collaboration::read_project_file(folder[side] / "projects" / id).value().project.collaboration_version;
  }
};

// A sync client puts another version in the place of the one a machine's
// edit began from (a teammate's later one, a parallel one of the same
// number, an older one it restores, or none: a teammate deleted the
// guide). The release publishes nothing over it, keeps the edits aside and
// tells the user, who can take them back as a guide of their own. An edit
// that began from the machine's own earlier publish holds that publish's
// edits too: the user is told once, of the edit.
TEST(SyncClientE2E, AnotherVersionInPlaceOfWhatAnEditBeganFromKeepsTheEdits) {
  Team t;
  struct Case {
    const char* name;
    int version_step;
    bool deleted;
    bool published_before;
  };
  const std::vector<Case> cases{
      {"a teammate's later version", +1, false, false},
      {"a parallel version of the same number", 0, false, false},
      {"an older version brought back", -1, false, false},
      {"deleted by a teammate", 0, true, false},
      {"a teammate's later version after a publish of this machine", +1, false, true},
      {"deleted by a teammate after a publish of this machine", 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = t.share(std::string("Guide: ") + c.name);
    if (c.published_before) {
      const std::string first = std::string("Ben's first: ") + c.name;
      ASSERT_TRUE(t.acquire(1, id));
      t.retitle(1, id, first);
      ASSERT_TRUE(t.release(1, id).ok.has_value());
      t.carry(Meeting::Dropbox, [&](int side) { return t.title(side, id) == first; });
    }
    ASSERT_TRUE(t.acquire(1, id));
    const std::size_t told = told_of(t.at(1), id).size();
    const std::string edit = std::string("Ben's edit: ") + c.name;
    t.retitle(1, id, edit);
    // Meanwhile a teammate's change reaches Ana's folder; the client brings
    // it to Ben's (and Ben's lock to Ana's).
    const std::string theirs = std::string("Teammate's: ") + c.name;
    if (c.deleted) {
      fs::remove_all(t.folder[0] / "projects" / id);
    } else {
      t.teammate_writes(id, theirs, t.version_in(0, id) + c.version_step);
    }
    // The release reads the team folder itself: nothing waits for Ben's
    // machine to have noticed.
    t.copier.sync(Meeting::Dropbox);

    const Answer released = t.release(1, id);
    ASSERT_TRUE(released.err.has_value()) << "the release published over another version";
    EXPECT_NE(released.err->find("were not published"), std::string::npos) << *released.err;
    // The list shows the guide as the team folder has it.
    if (c.deleted) {
      EXPECT_EQ(released.err->rfind(collaboration::kDeletedMeanwhile, 0), 0u) << *released.err;
      EXPECT_FALSE(fs::exists(t.folder[1] / "projects" / id));
      EXPECT_FALSE(row_of(t.at(1), t.lib[1], id).has_value());
    } else {
      EXPECT_EQ(team_title(t.folder[1], id), theirs);
      EXPECT_EQ(t.title(1, id), theirs);
    }
    const auto notices = told_of(t.at(1), id, told);
    ASSERT_EQ(notices.size(), 1u) << Json(notices).dump();
    EXPECT_TRUE(kept_titles(t.at(1), id, ".published").empty());
    EXPECT_EQ(notices[0]["message"], *released.err);
    EXPECT_EQ(notices[0]["restorable"], true);
    EXPECT_TRUE(contains(kept_titles(t.at(1), id, ".outdated-"), edit));
    // The edits come back as a guide of Ben's own.
    const Json restored = t.at(1).ok("restore_set_aside_edits", t.guide_args(1, id));
    EXPECT_EQ(restored["title"], edit + std::string(collaboration::kMyEditsSuffix));
  }
}

// After a machine published, a sync client puts another version in its
// place or a teammate deletes the guide: the machine keeps its published
// edits and tells the user. A later version built on the published one is
// no loss and is not told.
TEST(SyncClientE2E, AVersionThatTakesThePlaceOfAPublishedOneIsTold) {
  Team t;
  struct Case {
    const char* name;
    int version_step;
    bool deleted;
    bool built_on;
  };
  const std::vector<Case> cases{
      {"a parallel version of the same number", 0, false, false},
      {"an older version", -1, false, false},
      {"a later version not built on it", +1, false, false},
      {"deleted after it was published", 0, true, false},
      {"a later version built on it", 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = t.share(std::string("Published: ") + c.name);
    ASSERT_TRUE(t.acquire(1, id));
    const std::string edit = std::string("Ben's: ") + c.name;
    t.retitle(1, id, edit);
    ASSERT_TRUE(t.release(1, id).ok.has_value());
    ASSERT_EQ(team_title(t.folder[1], id), edit);
    const std::size_t told = told_of(t.at(1), id).size();
    std::string expected_title;
    if (c.built_on) {
      // Ana gets Ben's version, adds to it and publishes.
      t.carry(Meeting::Dropbox, [&](int side) { return t.title(side, id) == edit; });
      ASSERT_TRUE(t.acquire(0, id));
      t.at(0).ok("update_project",
                 {{"id", id}, {"title", edit}, {"description", "Ana's notes"}, {"libraryId", t.lib[0]}});
      ASSERT_TRUE(t.release(0, id).ok.has_value());
      t.carry(Meeting::NewerWins, [&](int side) {
        auto row = row_of(t.at(side), t.lib[side], id);
        return row && row->value("description", Json()).is_string();
      });
      expected_title = edit;
    } else if (c.deleted) {
      t.carry(Meeting::Dropbox, [&](int side) { return t.title(side, id) == edit; });
      fs::remove_all(t.folder[0] / "projects" / id);
      t.carry(Meeting::Dropbox, [&](int side) { return t.title(side, id).empty(); });
    } else {
      // A teammate's version made without Ben's meets it in the client,
      // which keeps the newer file and drops the other.
      t.teammate_writes(id, std::string("Teammate's: ") + c.name, t.version_in(1, id) + c.version_step);
      expected_title = std::string("Teammate's: ") + c.name;
      t.carry(Meeting::NewerWins, [&](int side) { return t.title(side, id) == expected_title; });
    }
    EXPECT_EQ(team_title(t.folder[1], id), expected_title);
    const auto notices = told_of(t.at(1), id, told);
    if (c.built_on) {
      EXPECT_TRUE(notices.empty()) << notices[0].dump();
      EXPECT_TRUE(kept_titles(t.at(1), id, ".published").empty());
      continue;
    }
    ASSERT_EQ(notices.size(), 1u) << "the published edits went unnoticed";
    const std::string message = notices[0]["message"];
    EXPECT_EQ(message.rfind(c.deleted ? collaboration::kDeletedAfterPublish : collaboration::kEditsReplaced, 0), 0u)
        << message;
    EXPECT_EQ(notices[0]["restorable"], true);
    EXPECT_TRUE(contains(kept_titles(t.at(1), id, ".outdated-"), edit));
  }
}

// Two machines edit one guide at once (their folders out of step) and both
// publish; the client keeps the newer file and writes the other beside it
// under its own conflict name. Each form becomes a guide of its own on
// both machines, the same one, and the users are told; a copy of a lock
// file is never a lock.
TEST(SyncClientE2E, ConflictCopiesBesideTheProjectFileBecomeGuidesOfTheirOwn) {
  Team t;
  struct Case {
    const char* name;
    Meeting meeting;
    const char* file;  // the copy's name
  };
  const std::vector<Case> cases{
      {"Dropbox", Meeting::Dropbox, "project (Dirk's conflicted copy 2026-12-17).json"},
      {"Syncthing", Meeting::Syncthing, "project.sync-conflict-20261217-101500-DIRK123.json"},
      {"Syncthing, whole name", Meeting::SyncthingWholeName, "project.json.sync-conflict-20261217-101500-DIRK123"},
      {"Nextcloud", Meeting::Nextcloud, "project (conflicted copy 2026-12-17 101500).json"},
      {"OneDrive", Meeting::OneDrive, "project-DESKTOP-DIRK.json"},
      {"Seafile", Meeting::Seafile, "project (SFConflict dirk@example.com 2026-12-17-10-15-00).json"},
      {"numbered", Meeting::Numbered, "project (1).json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(conflict_copy_name("project.json", c.meeting), c.file);
    const std::string id = t.share(std::string("Form: ") + c.name);
    // Neither folder has the other's lock yet: both take the guide.
    ASSERT_TRUE(t.acquire(0, id));
    ASSERT_TRUE(t.acquire(1, id));
    const std::string ana = std::string("Ana's: ") + c.name, ben = std::string("Ben's: ") + c.name;
    t.retitle(0, id, ana);
    ASSERT_TRUE(t.release(0, id).ok.has_value());
    t.retitle(1, id, ben);
    ASSERT_TRUE(t.release(1, id).ok.has_value());
    const std::size_t told[2] = {t.at(0).events(kSetAside).size(), t.at(1).events(kSetAside).size()};

    std::string copy_id[2];
    auto adopted = [&](int side) {
      for (const Json& g : t.at(side).ok("get_projects", {{"libraryId", t.lib[side]}})) {
        const std::string title = g["title"];
        if (title.starts_with(ana + " (") && title.find("conflicted copy") != std::string::npos) {
          copy_id[side] = g["id"];
          return t.title(side, id) == ben;
        }
      }
      return false;
    };
    const SyncCopier::Pass pass = t.copier.sync(c.meeting);
    EXPECT_GE(pass.conflicts, 1);
    for (int side : {0, 1}) wait_until(t.at(side), [&] { return adopted(side); });
    EXPECT_EQ(copy_id[0], copy_id[1]) << "two machines made two guides of one copy";
    EXPECT_NE(copy_id[0], id);
    // What each machine made of it is the same: the copier finds nothing to do.
    t.copier.sync(c.meeting);
    EXPECT_TRUE(t.copier.in_step("projects"));
    for (int side : {0, 1}) {
      EXPECT_FALSE(fs::exists(t.folder[side] / "projects" / id / c.file));
      EXPECT_EQ(team_title(t.folder[side], id), ben);
      EXPECT_EQ(team_title(t.folder[side], copy_id[side]).rfind(ana + " (", 0), 0u);
      // Told, with nothing to restore: both versions are in the team folder.
      bool heard = false;
      const auto all = t.at(side).events(kSetAside);
      for (std::size_t i = told[side]; i < all.size(); ++i) {
        heard |= all[i]["restorable"] == false && all[i].value("message", "").find(ana) != std::string::npos;
      }
      EXPECT_TRUE(heard) << "side " << side;
    }
  }

  // A sync client's copy of a lock file names a lock of another machine in
  // force: it is an old state of the file, not a lock.
  const std::string id = t.share("Locked in a copy");
  collaboration::ProjectLock other{"machine-c", "Cleo", {}, false, std::nullopt};
  other.expires_at = std::chrono::time_point_cast<TimestampDuration>(std::chrono::system_clock::now()) +
                     std::chrono::duration_cast<TimestampDuration>(collaboration::kEditLockLifetime);
  for (Meeting meeting : {Meeting::Dropbox, Meeting::Syncthing, Meeting::Nextcloud, Meeting::Numbered}) {
    const fs::path copy = collaboration::locks_dir(t.folder[1]) / conflict_copy_name(id + ".lock", meeting);
    fs::create_directories(copy.parent_path());
    ASSERT_TRUE(collaboration::write_edit_lock(t.folder[1], id, other).ok());
    fs::rename(collaboration::lock_file_path(t.folder[1], id), copy);
  }
  EXPECT_TRUE(t.acquire(1, id));
  EXPECT_TRUE(t.release(1, id).ok.has_value());
}

// A registered team folder that is away (a moved sync folder, a share not
// mounted) when a guide is closed without an edit: the release waits as an
// edit's release waits, nothing is made where the folder was, and once the
// folder is back the release ends.
TEST(SyncClientE2E, AReleaseWaitsForAFolderThatIsAwayAndMakesNothingInItsPlace) {
  Team t;
  const std::string id = t.share("Closed while away");
  ASSERT_TRUE(t.acquire(1, id));
  const fs::path away = t.dir / "ben-away";
  fs::rename(t.folder[1], away);
  const Answer released = t.release(1, id);
  ASSERT_TRUE(released.err.has_value());
  EXPECT_NE(released.err->find("does not exist"), std::string::npos) << *released.err;
  EXPECT_FALSE(fs::exists(t.folder[1])) << "the release made the team folder again";
  // Asked for again meanwhile: refused, and still nothing there.
  const Answer again = t.at(1).call("acquire_edit_lock", t.guide_args(1, id));
  EXPECT_FALSE(again.ok && *again.ok == true);
  EXPECT_FALSE(fs::exists(t.folder[1]));
  fs::rename(away, t.folder[1]);
  // The release's own rounds end it once the folder is back.
  wait_until(t.at(1), [&] {
    return !fs::exists(collaboration::lock_file_path(t.folder[1], id)) ||
           collaboration::read_lock_as_written(t.folder[1], id)->releasing;
  });
  EXPECT_EQ(team_title(t.folder[1], id), "Closed while away");
}

// Lock times are judged on the reader's clock: a lock lives for its own
// length from when this machine first saw the file as it is, whatever the
// writer's clock said (10 minutes ahead or behind, either side) or the
// file's time (one in the future counts as now).
TEST(SyncClientE2E, ALockLivesItsLengthOnTheReadersClock) {
  Team t;
  struct Case {
    const char* name;
    int64_t writer_offset;
    int64_t reader_offset;
  };
  const std::vector<Case> cases{
      {"the writer's clock 10 minutes ahead", 600, 0},
      {"the writer's clock 10 minutes behind", -600, 0},
      {"the reader's clock 10 minutes ahead", 0, 600},
      {"the reader's clock 10 minutes behind", 0, -600},
  };
  auto set_clock = [&](int side, int64_t offset) {
    t.at(side).control({{"ctl", "clock"}, {"offset_seconds", offset}});
    t.copier.set_offset(side, offset);
  };
  const int64_t length = collaboration::kEditLockLifetime.count();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = t.share(std::string("Clock: ") + c.name);
    set_clock(0, c.writer_offset);
    set_clock(1, c.reader_offset);
    ASSERT_TRUE(t.acquire(0, id));
    t.copier.sync(Meeting::Dropbox);
    ASSERT_TRUE(fs::exists(collaboration::lock_file_path(t.folder[1], id)));
    EXPECT_FALSE(t.acquire(1, id)) << "the reader took a teammate's lock in force";
    // Shortly before the lock's length has passed on the reader's clock it
    // still holds; once it has, the guide is free.
    set_clock(1, c.reader_offset + length - 30);
    EXPECT_FALSE(t.acquire(1, id));
    set_clock(1, c.reader_offset + length + 1);
    EXPECT_TRUE(t.acquire(1, id));
    ASSERT_TRUE(t.release(1, id).ok.has_value());
    set_clock(0, 0);
    set_clock(1, 0);
    (void)t.at(0).call("abandon_edit_lock", t.guide_args(0, id));
  }

  // A lock kept by a client with a time years ahead, and an expiry further
  // still: it holds for a lock's length, not until then.
  const std::string id = t.share("Clock: a file time in the future");
  collaboration::ProjectLock far{"machine-c", "Cleo", parse_timestamp("9999-12-31T23:59:59Z").value(), false,
                                 std::nullopt};
  ASSERT_TRUE(collaboration::write_edit_lock(t.folder[1], id, far).ok());
  const timespec future[2] = {{4102444800, 0}, {4102444800, 0}};  // 2100-01-01
  ASSERT_EQ(::utimensat(AT_FDCWD, collaboration::lock_file_path(t.folder[1], id).c_str(), future, 0), 0);
  EXPECT_FALSE(t.acquire(1, id));
  set_clock(1, length + 1);
  EXPECT_TRUE(t.acquire(1, id));
  ASSERT_TRUE(t.release(1, id).ok.has_value());
  set_clock(1, 0);
}

Json availability_of(CmdSession& s, const std::string& library, const std::string& guide) {
  for (const Json& row : s.ok("get_shared_guide_availability", {{"libraryId", library}})) {
    if (row["project_id"] == guide) return row;
  }
  return Json();
}

collaboration::ProjectExportData plain_guide(const std::string& id, const std::string& title) {
  collaboration::ProjectExportData data;
  data.project.id = id;
  data.project.title = title;
  data.project.created_at = parse_timestamp("2026-12-01T09:00:00Z").value();
  data.project.updated_at = data.project.created_at;
  data.project.theme_id = "default";
  data.project.collaboration_version = 1;
  return data;
}

db::models::Step step_with_picture(const std::string& guide, const std::string& picture, int64_t order) {
  db::models::Step step;
  step.id = new_uuid_v4();
  step.project_id = guide;
  step.order_index = order;
  step.action_type = "click";
  step.instruction_raw = "Click here:";
  step.image_path = "projects/" + guide + "/images/" + picture;
  return step;
}

std::size_t occurrences(const std::string& text, const std::string& marker) {
  std::size_t n = 0;
  for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) ++n;
  return n;
}

// Teammates' files past this program's own limits, read by a driver
// running as an unprivileged user: a 50 MB title (under the project
// file's cap), a 1 GB picture (a sparse file), a file cut short that stays
// so, and one read well once and damaged later. None is loaded whole; the
// guides are listed as damaged (a cut file first as still arriving), the
// picture counts as missing and is not copied on a move.
TEST(SyncClientE2E, WhatPassesTheProgramsLimitsIsNotLoadedWhole) {
  test::LoopbackHttpServer probe(no_content);
  test::TempDir shared;
  const fs::path team = shared / "team", out = shared / "out";
  fs::create_directories(out);
  auto place = [&](const std::string& id) { return "projects/" + id + "/project.json"; };

  const std::string long_id = new_uuid_v4();
  {
    auto data = plain_guide(long_id, std::string(50u << 20, 'x'));
    ASSERT_TRUE(collaboration::write_project_file(team, long_id, data).ok());
  }
  const std::string big_id = new_uuid_v4();
  {
    auto data = plain_guide(big_id, "Huge picture");
    data.steps = {step_with_picture(big_id, "small.png", 0), step_with_picture(big_id, "big.png", 1)};
    data.project.step_count = 2;
    ASSERT_TRUE(collaboration::write_project_file(team, big_id, data).ok());
    const fs::path images = team / "projects" / big_id / "images";
    fs::create_directories(images);
    RgbaImage small(64, 40);
    std::fill(small.pixels.begin(), small.pixels.end(), uint8_t{200});
    ASSERT_TRUE(images::write_png_file(images / "small.png", small).ok());
    // A PNG's header, then nothing for 1 GB.
    ASSERT_TRUE(images::write_png_file(images / "big.png", small).ok());
    fs::resize_file(images / "big.png", 1ull << 30);
  }
  const std::string cut_id = new_uuid_v4();
  fs::create_directories(team / "projects" / cut_id);
  std::ofstream(team / place(cut_id)) << "{\"project\": {\"id\": \"" << cut_id;
  const std::string later_id = new_uuid_v4();
  ASSERT_TRUE(collaboration::write_project_file(team, later_id, plain_guide(later_id, "Damaged later")).ok());
  test::hand_over_to_nobody(shared.path());

  CmdSession b("machine-b", "host-b", {}, {}, std::nullopt, /*unprivileged=*/true);
  const std::string lib = join_team(b, probe, team, "Ben");
  const Json args = {{"libraryId", lib}};

  // The long title: one row, named by its file, far from 50 MB.
  const std::string list = b.ok("get_projects", args).dump();
  EXPECT_LT(list.size(), std::size_t{1} << 20);
  EXPECT_EQ(title_in(b, lib, long_id), place(long_id));
  Json row = availability_of(b, lib, long_id);
  EXPECT_EQ(row.value("reason", ""), "content_damaged") << row.dump();
  EXPECT_EQ(row.value("damaged_file", ""), place(long_id)) << row.dump();
  const std::string refused = b.error("acquire_edit_lock", {{"libraryId", lib}, {"projectId", long_id}});
  EXPECT_NE(refused.find(place(long_id)), std::string::npos) << refused;
  EXPECT_FALSE(b.call("move_to_local", {{"libraryId", lib}, {"projectId", long_id}}).ok.has_value());

  // A file cut short is still arriving at first; so is one damaged now.
  EXPECT_EQ(title_in(b, lib, cut_id), place(cut_id));
  EXPECT_EQ(availability_of(b, lib, cut_id).value("reason", ""), "content_not_synced");
  ASSERT_EQ(title_in(b, lib, later_id), "Damaged later");
  std::ofstream(team / place(later_id), std::ios::trunc) << "{\"project\": [";
  wait_until(b, [&] { return availability_of(b, lib, later_id).value("reason", "") == "content_not_synced"; });
  EXPECT_EQ(title_in(b, lib, later_id), "Damaged later");
  // Unchanged for a while on this machine's clock: damaged, with the file's name.
  b.control({{"ctl", "clock"}, {"offset_seconds", collaboration::kDamagedAfter.count() + 1}});
  for (const std::string& id : {cut_id, later_id}) {
    row = availability_of(b, lib, id);
    EXPECT_EQ(row.value("reason", ""), "content_damaged") << row.dump();
    EXPECT_EQ(row.value("damaged_file", ""), place(id)) << row.dump();
  }
  b.control({{"ctl", "clock"}, {"offset_seconds", 0}});

  // The huge picture: the export holds the small one only, and the move to
  // My Guides leaves the huge one behind (its step then lacks a picture).
  b.ok("export_project_to_html", {{"id", big_id}, {"libraryId", lib}, {"targetPath", (out / "big.html").string()}});
  EXPECT_EQ(occurrences(read_whole_file(out / "big.html").value_or(""), "class=\"step-image\""), 1u);
  const Answer moved = b.call("move_to_local", {{"libraryId", lib}, {"projectId", big_id}});
  ASSERT_TRUE(moved.ok) << moved.err.value_or("");
  EXPECT_EQ(b.ok("get_steps", {{"projectId", big_id}, {"libraryId", "local"}}).size(), 2u);
  std::uintmax_t stored = 0;
  for (const auto& entry : fs::recursive_directory_iterator(b.storage_dir())) {
    if (entry.is_regular_file()) stored = std::max(stored, entry.file_size());
  }
  EXPECT_LT(stored, std::uintmax_t{64} << 20) << "the huge picture was copied";
}

// Has the machine caught up with its folder: every guide file listed with
// its title, nothing listed that has no file, no conflict copy left?
bool caught_up(CmdSession& s, const std::string& library, const fs::path& team) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (fs::directory_iterator it(team / "projects", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(".")) continue;
    auto file = collaboration::read_project_file(it->path());
    if (!file.ok() || file.value().project.id != name) return false;  // a folder copy not yet adopted
    for (fs::directory_iterator in(it->path(), ec), stop; !ec && in != stop; in.increment(ec)) {
      if (collaboration::is_conflict_copy_name(in->path().filename().string())) return false;
    }
    files[name] = file.value().project.title;
  }
  std::map<std::string, std::string> listed;
  for (const Json& g : s.ok("get_projects", {{"libraryId", library}})) listed[g["id"]] = g["title"];
  return listed == files;
}

// A sync client at work over many rounds: in each, either teammate may
// open the guide, edit it and close it, and the client passes at random
// moments (between a lock and its edit, between an edit and its release)
// with a random way of meeting two versions, the lossy one included. At
// the end every edit is accounted for: published (in the team folder, or
// built on by a later edit), left in a conflict copy and told, or set
// aside and told; none lost.
TEST(SyncClientE2E, ARandomRunOfASyncClientLosesNoEdit) {
  constexpr int kRounds = 40;
  const unsigned seed = [] {
    const char* given = std::getenv("TESMORA_SYNC_RUN_SEED");
    return given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : 20261217u;
  }();
  std::mt19937 random(seed);
  auto chance = [&](int in) { return std::uniform_int_distribution<int>(0, in - 1)(random) == 0; };
  const Meeting meetings[] = {
      Meeting::NewerWins, Meeting::NewerWins, Meeting::Dropbox, Meeting::Syncthing, Meeting::SyncthingWholeName,
      Meeting::Nextcloud, Meeting::OneDrive,  Meeting::Seafile, Meeting::Numbered};
  auto any_meeting = [&] { return meetings[std::uniform_int_distribution<int>(0, 8)(random)]; };

  Team t;
  const std::string id = t.share("Random run");
  struct Edit {
    int side;
    std::string title;
    std::string began_from;
  };
  std::vector<Edit> edits;
  // What happened, told when an edit is not accounted for.
  std::string story;
  int met = 0;
  auto client_passes = [&] {
    const Meeting meeting = any_meeting();
    const SyncCopier::Pass pass = t.copier.sync(meeting);
    met += pass.conflicts;
    story += "  client (" + conflict_copy_name("project.json", meeting) + "): " + std::to_string(pass.carried) +
             " carried\n";
    for (const std::string& met : pass.met) story += "    " + met + "\n";
    for (const std::string& done : pass.done) {
      if (done.find(".json") != std::string::npos) story += "      " + done + "\n";
    }
  };
  for (int round = 0; round < kRounds; ++round) {
    const int first = chance(2) ? 0 : 1;
    for (int side : {first, 1 - first}) {
      if (chance(4)) continue;
      const std::string who = side == 0 ? "Ana" : "Ben";
      if (!t.acquire(side, id)) {
        story += "round " + std::to_string(round) + ": " + who + " may not edit\n";
        continue;
      }
      Edit edit{side, who + " round " + std::to_string(round), team_title(t.folder[side], id)};
      story += "round " + std::to_string(round) + ": " + who + " edits from \"" + edit.began_from + "\"\n";
      if (chance(3)) client_passes();
      t.retitle(side, id, edit.title);
      edits.push_back(edit);
      if (chance(3)) client_passes();
      const Answer released = t.release(side, id);
      story +=
          "  " + who + " releases: " + (released.ok ? std::string("published") : released.err->substr(0, 90)) + "\n";
    }
    for (int pass = std::uniform_int_distribution<int>(0, 2)(random); pass > 0; --pass) client_passes();
  }
  // The client catches up and the machines with it.
  for (int pass = 0;; ++pass) {
    ASSERT_LT(pass, 20) << "the folders never came into step";
    const SyncCopier::Pass carried = t.copier.sync(Meeting::Dropbox);
    for (int side : {0, 1}) wait_until(t.at(side), [&] { return caught_up(t.at(side), t.lib[side], t.folder[side]); });
    if (carried.carried == 0 && t.copier.in_step("projects")) break;
  }

  // What the team folder holds in the end.
  std::vector<std::string> final_titles;
  std::error_code ec;
  for (fs::directory_iterator it(t.folder[0] / "projects", ec), end; !ec && it != end; it.increment(ec)) {
    auto file = collaboration::read_project_file(it->path());
    if (file.ok()) final_titles.push_back(file.value().project.title);
  }
  int published = 0, in_conflict_copy = 0, set_aside = 0, lost = 0, untold = 0;
  for (const Edit& edit : edits) {
    const CmdSession& s = t.at(edit.side);
    const auto heard = s.events(kSetAside);
    auto told = [&](const std::string& words) {
      return std::any_of(heard.begin(), heard.end(),
                         [&](const Json& n) { return n.value("message", "").find(words) != std::string::npos; });
    };
    const bool built_on =
        std::any_of(edits.begin(), edits.end(), [&](const Edit& e) { return e.began_from == edit.title; });
    if (contains(final_titles, edit.title) || built_on) {
      ++published;
      continue;
    }
    // Kept on the machine that made it, in a file a notice names.
    bool kept = false, kept_told = false;
    for (fs::recursive_directory_iterator it(s.root() / "state", ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name.find(".db.outdated-") == std::string::npos || name.ends_with("-wal") || name.ends_with("-shm")) continue;
      auto copy = collaboration::read_working_copy(it->path(), id);
      if (!copy.ok() || copy.value().project.title != edit.title) continue;
      kept = true;
      kept_told |= told(it->path().string());
    }
    const bool copied = std::any_of(final_titles.begin(), final_titles.end(),
                                    [&](const std::string& title) { return title.starts_with(edit.title + " ("); });
    if (copied) {
      // Told of the copy by its name, or of the edits kept here as well.
      ++in_conflict_copy;
      if (!told(edit.title + " (") && !kept_told) {
        ++untold;
        ADD_FAILURE() << "left in a conflict copy, not told: " << edit.title;
      }
      continue;
    }
    if (!kept) {
      ++lost;
      ADD_FAILURE() << "lost: " << edit.title;
      continue;
    }
    ++set_aside;
    if (!kept_told) {
      ++untold;
      ADD_FAILURE() << "set aside, not told: " << edit.title;
    }
  }
  std::printf(
      "sync client run (seed %u, %d rounds, %d files met another version): %zu edits, %d published, %d left in a "
      "conflict copy and told, %d set aside and told, %d lost, %d not told\n",
      seed, kRounds, met, edits.size(), published, in_conflict_copy, set_aside, lost, untold);
  // Most rounds see an edit (a machine may sit one out, or find the guide
  // locked), and the client met two versions more than once.
  EXPECT_GE(edits.size(), std::size_t{kRounds} / 2);
  EXPECT_GE(met, 2);
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(untold, 0);
  if (lost || untold) {
    std::printf("%s", story.c_str());
    for (const auto* s : {&t.at(0), &t.at(1)}) {
      for (const Json& n : s->events(kSetAside))
        std::printf("told %s: %s\n", s == &t.at(0) ? "Ana" : "Ben", n.dump().c_str());
    }
  }
}

}  // namespace
}  // namespace tesmora::e2e
