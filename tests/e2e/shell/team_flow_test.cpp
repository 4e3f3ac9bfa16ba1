// Two programs, each on its own display with its own data, cache and machine
// id, sharing one team folder: a library added in Settings on both, a guide
// published from its row's menu and announced to the teammate, edited under
// the edit lock while the teammate is sent back, an edit kept through a
// renewal that failed while the folder was gone, its new text and the notice
// of the update on the other machine, and a move back to My Guides that the
// first machine sees.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "collaboration/locks.h"
#include "collaboration/project_file.h"
#include "e2e/shell/guide_seed.h"
#include "e2e/shell/native_dialogs.h"
#include "e2e/shell/page_driver.h"
#include "e2e/shell/page_ui.h"
#include "e2e/shell/process.h"
#include "e2e/shell/seeded_page.h"
#include "support/loopback_http_server.h"
#include "support/temp_dir.h"
#include "util/id.h"
#include "util/time.h"

namespace tesmora::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kGuideId = "00000000-0000-4000-8000-000000000041";
const std::string kTitle = "Quarterly report";
const std::string kEarlierGuideId = "00000000-0000-4000-8001-000000000042";
const std::string kEarlierTitle = "Expense claims";

// The program behind a start script of this session that gives it its own
// /etc/machine-id in a mount namespace of its own (needs root).
std::string binary_with_machine_id(DesktopSession& session, const std::string& machine_id) {
  const fs::path dir = session.config_home() / "member";
  fs::create_directories(dir);
  const fs::path id_file = dir / "machine-id";
  std::ofstream(id_file) << machine_id << "\n";
  const fs::path script = dir / "tesmora";
  std::ofstream(script)
      << "#!/bin/sh\nexec unshare -m sh -c 'mount --bind \"$1\" /etc/machine-id && shift && exec \"$@\"' sh "
      << id_file.string() << " " << TESMORA_PATH << " \"$@\"\n";
  fs::permissions(script, fs::perms::owner_all);
  return script.string();
}

struct Member {
  std::shared_ptr<DesktopSession> session;
  std::unique_ptr<PageDriver> page;
  std::unique_ptr<PageUi> ui;
};

// The connectivity probes go to `probe` (this machine has no internet);
// teammates see `name`.
Member start_member(const std::string& machine_id, const std::string& name, const test::LoopbackHttpServer& probe) {
  Member member;
  member.session = still_session();
  member.page = std::make_unique<PageDriver>(binary_with_machine_id(*member.session, machine_id), member.session);
  member.ui = std::make_unique<PageUi>(member.page->driver());
  for (const auto& [key, path] :
       {std::pair{"connectivity_check_url", "/check"}, std::pair{"connectivity_trace_url", "/trace"}}) {
    auto set = member.page->call("set_setting", {{"key", key}, {"value", probe.url(path)}});
    EXPECT_TRUE(set.resolved) << set.error_message;
  }
  auto named = member.page->call("set_collaboration_display_name", {{"name", name}});
  EXPECT_TRUE(named.resolved) << named.error_message;
  return member;
}

void add_team_library(Member& member, const fs::path& folder) {
  PageUi& ui = *member.ui;
  ASSERT_TRUE(ui.click("having('aside button', 'Settings')")) << ui.failure();
  ASSERT_TRUE(ui.click("having('main nav button', 'Shared Guides')")) << ui.failure();
  ASSERT_TRUE(ui.click("button('Add Team Library')")) << ui.failure();
  ASSERT_TRUE(ui.type("field('Team Name', dialog('Connect to a Team Library'))", "Finance")) << ui.failure();
  ASSERT_TRUE(ui.click("button('Pick the shared folder...', dialog('Connect to a Team Library'))")) << ui.failure();
  answer_dialog(*member.page, "Pick the shared folder...", folder.string(), true);
  ASSERT_TRUE(ui.click("button('Confirm', dialog('Connect to a Team Library'))")) << ui.failure();
  ASSERT_TRUE(ui.wait_for("having('[data-testid=team-library-card] p', " + js(folder.string()) + ") !== null"))
      << member.page->eval("return document.body.innerText;").dump();
  ASSERT_TRUE(ui.click("having('aside button', 'My Guides')")) << ui.failure();
}

std::string shared_row(const std::string& title) {
  return "having('main tbody tr[data-testid=shared-guide-row]', " + js(title) + ", 'contains')";
}

// The row's title cell, where a click opens the guide.
std::string shared_title_cell(const std::string& title) {
  return shared_row(title) + ".querySelector('td:nth-child(2)')";
}

bool can_mount_namespaces() { return ::geteuid() == 0 && std::system("unshare -m true 2>/dev/null") == 0; }

TEST(TeamFlow, TwoMachinesShareEditAndMoveAGuide) {
  if (!can_mount_namespaces()) GTEST_SKIP() << "two machine ids need a mount namespace of their own (root)";
  test::TempDir team_dir;
  const fs::path team = team_dir.path() / "Finance";
  fs::create_directories(team);

  test::LoopbackHttpServer probe([](const test::HttpRequest&) {
    return test::HttpResponse{204, "No Content", {}, ""};
  });
  Member a = start_member("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "Ann", probe);
  Member b = start_member("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", "Bram", probe);
  seed_guide(storage_of(*a.page), kGuideId, kTitle, {{"Open the report", 320, 200}});
  seed_guide(storage_of(*a.page), kEarlierGuideId, kEarlierTitle, {{"Open the claims", 320, 200}});
  reload_with_guide(*a.page, kTitle);
  PageUi& ua = *a.ui;
  PageUi& ub = *b.ui;

  // A publishes a guide from its row's menu.
  auto publish = [&](const std::string& title) {
    const std::string row = "having('main tbody tr', " + js(title) + ", 'contains')";
    ASSERT_TRUE(ua.hover("having('main tbody tr td', " + js(title) + ", 'contains')")) << ua.failure();
    ASSERT_TRUE(ua.hover("button('Publish to Team', " + row + ")")) << ua.failure();
    ASSERT_TRUE(ua.click("having('[role=menu] [role=menuitem]', 'Finance')")) << ua.failure();
    ASSERT_TRUE(ua.wait_for(row + " === null")) << "the published guide stays in My Guides";
    ASSERT_TRUE(ua.shows("Guide moved to shared library"));
  };

  // Both join while the folder is empty (the folder dialog would choose the
  // folder's first subfolder otherwise). Once B shows a first guide, B has
  // listed the folder; whether that guide was announced depends on which
  // came first, B's first listing or the publish.
  add_team_library(a, team);
  add_team_library(b, team);
  ASSERT_NO_FATAL_FAILURE(publish(kEarlierTitle));
  ASSERT_TRUE(ub.click("having('main [role=tab]', 'Shared Guides')")) << ub.failure();
  ASSERT_TRUE(ub.wait_for(shared_row(kEarlierTitle) + " !== null")) << "B does not list the team folder";
  const int announced =
      std::stoi(b.page->eval("return document.querySelector('[data-testid=notification-badge]')?.textContent ?? '0';")
                    .get<std::string>());
  const auto badge = [&](int more) { return std::to_string(announced + more); };

  ASSERT_NO_FATAL_FAILURE(publish(kTitle));

  // B sees it in Shared Guides, announced as shared.
  ASSERT_TRUE(ub.wait_for(shared_row(kTitle) + " !== null")) << "B does not list the published guide";
  ASSERT_TRUE(ub.shows("[data-testid=notification-badge]", badge(1)));
  ASSERT_TRUE(ub.click("having('button', 'Open notifications', 'prefix')")) << ub.failure();
  EXPECT_TRUE(ub.shows("Guide \"" + kTitle + "\" was shared in Finance"));
  ASSERT_TRUE(ub.click("having('button', 'Open notifications', 'prefix')")) << ub.failure();

  // A opens it under the lock; B is sent back.
  ASSERT_TRUE(ua.click("having('main [role=tab]', 'Shared Guides')")) << ua.failure();
  ASSERT_TRUE(ua.click(shared_title_cell(kTitle))) << ua.failure();
  ASSERT_TRUE(ua.wait_for("having('main header p', 'Team Auto-sync', 'prefix') !== null"))
      << "A never got the edit lock: " << a.page->eval("return document.body.innerText;").dump() << "\n"
      << a.page->call("get_collaboration_settings").value.dump();
  ASSERT_TRUE(ub.wait_for("!!" + shared_row(kTitle) + "?.querySelector('[title^=\"Locked by\"]')"))
      << "B does not see A's lock";
  ASSERT_TRUE(ub.click(shared_title_cell(kTitle))) << ub.failure();
  EXPECT_TRUE(ub.shows("Locked by Ann")) << "B was not told who holds the lock";
  EXPECT_TRUE(ub.wait_for("document.querySelector('main').dataset.screen === 'dashboard'"));

  // A edits the step's text and leaves: the guide is published again.
  ASSERT_TRUE(ua.click("having('main article h3', 'Open the report')")) << ua.failure();
  ASSERT_TRUE(ua.type("document.querySelector('main article input[type=text]')",
                      std::string("Open the quarterly report") + kEnter))
      << ua.failure();
  ASSERT_TRUE(ua.shows("main article h3", "Open the quarterly report"));

  // The team folder goes away for a moment: the next renewal fails, and
  // the editor waits read-only with its working copy instead of dropping it.
  const fs::path aside = team_dir.path() / "Finance-away";
  const std::string lock_state = "document.querySelector('[data-lock-state]')?.dataset.lockState";
  fs::rename(team, aside);
  ASSERT_TRUE(ua.wait_for(lock_state + " === 'retrying'")) << "the renewal did not fail";
  fs::rename(aside, team);
  ASSERT_TRUE(ua.wait_for(lock_state + " === 'editing'")) << "the lock was not taken again";
  EXPECT_TRUE(ua.shows("main article h3", "Open the quarterly report"));
  ASSERT_TRUE(ua.click("button('Back to My Guides')")) << ua.failure();

  // B hears of the update and, once the lock is free, opens the new text.
  ASSERT_TRUE(ub.shows("[data-testid=notification-badge]", badge(2))) << "no update notice on B";
  ASSERT_TRUE(ub.wait_for("!(" + shared_row(kTitle) + "?.querySelector('[title^=\"Locked by\"]'))"));
  ASSERT_TRUE(ub.click(shared_title_cell(kTitle))) << ub.failure();
  ASSERT_TRUE(ub.shows("main article h3", "Open the quarterly report")) << "B does not show A's edit";
  ASSERT_TRUE(ub.click("button('Back to My Guides')")) << ub.failure();

  // B moves it to My Guides; it leaves A's Shared Guides.
  ASSERT_TRUE(ub.hover(shared_title_cell(kTitle))) << ub.failure();
  ASSERT_TRUE(ub.click("button('Move to Local', " + shared_row(kTitle) + ")")) << ub.failure();
  ASSERT_TRUE(ub.shows("Guide moved to local storage"));
  EXPECT_TRUE(ua.wait_for(shared_row(kTitle) + " === null")) << "A still lists the guide B moved";
}

// A leaves an edited shared guide just after its team folder went away: the
// release keeps trying for half a minute, then fails. Its late answer must
// reach a page that has long moved on, and the window goes on serving; the
// edit is published once the folder is back.
TEST(TeamFlow, AReleaseThatFailsLateIsPublishedOnceTheFolderIsBack) {
  if (!can_mount_namespaces()) GTEST_SKIP() << "a machine id of its own needs a mount namespace (root)";
  test::TempDir team_dir;
  const fs::path team = team_dir.path() / "Finance";
  fs::create_directories(team);
  test::LoopbackHttpServer probe([](const test::HttpRequest&) {
    return test::HttpResponse{204, "No Content", {}, ""};
  });
  Member a = start_member("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "Ann", probe);
  seed_guide(storage_of(*a.page), kGuideId, kTitle, {{"Open the report", 320, 200}});
  reload_with_guide(*a.page, kTitle);
  add_team_library(a, team);
  PageUi& ua = *a.ui;
  const std::string row = "having('main tbody tr', " + js(kTitle) + ", 'contains')";
  ASSERT_TRUE(ua.hover("having('main tbody tr td', " + js(kTitle) + ", 'contains')")) << ua.failure();
  ASSERT_TRUE(ua.hover("button('Publish to Team', " + row + ")")) << ua.failure();
  ASSERT_TRUE(ua.click("having('[role=menu] [role=menuitem]', 'Finance')")) << ua.failure();
  ASSERT_TRUE(ua.shows("Guide moved to shared library"));
  ASSERT_TRUE(ua.click("having('main [role=tab]', 'Shared Guides')")) << ua.failure();
  ASSERT_TRUE(ua.click(shared_title_cell(kTitle))) << ua.failure();
  ASSERT_TRUE(ua.wait_for("having('main header p', 'Team Auto-sync', 'prefix') !== null"));
  ASSERT_TRUE(ua.click("having('main article h3', 'Open the report')")) << ua.failure();
  ASSERT_TRUE(ua.type("document.querySelector('main article input[type=text]')",
                      std::string("Open the quarterly report") + kEnter))
      << ua.failure();
  ASSERT_TRUE(ua.shows("main article h3", "Open the quarterly report"));

  // The release's answer is recorded as the page's bridge receives it.
  a.page->eval(R"(
    window.__releases = [];
    const asked = new Set();
    document.addEventListener('tesmora-bridge:call', (event) => {
      const call = JSON.parse(event.detail);
      if (call.cmd === 'release_edit_lock') asked.add(call.id);
    });
    document.addEventListener('tesmora-bridge:reply', (event) => {
      const reply = JSON.parse(event.detail);
      if (!asked.has(reply.id)) return;
      const answer = reply.answer ? JSON.parse(reply.answer) : null;
      window.__releases.push(answer && answer.ok ? 'ok' : String(answer ? answer.error : 'lost'));
    });
    return true;)");
  fs::rename(team, team_dir.path() / "Finance-away");
  ASSERT_TRUE(ua.click("button('Back to My Guides')")) << ua.failure();
  ASSERT_TRUE(ua.wait_for("document.querySelector('main').dataset.screen === 'dashboard'"));
  // Meanwhile the user goes on working in the window.
  ASSERT_TRUE(ua.click("having('main [role=tab]', 'My Guides')")) << ua.failure();
  ASSERT_TRUE(
      eventually([&] { return a.page->eval("return window.__releases.length;") == 1; }, std::chrono::seconds(120)))
      << a.page->errors();
  const Json answer = a.page->eval("return window.__releases[0];");
  EXPECT_NE(answer, "ok") << "the folder was gone, so the release cannot have published";
  for (int i = 0; i < 10; ++i) {
    auto listed = a.page->call("get_projects", {{"libraryId", "local"}});
    ASSERT_TRUE(listed.resolved) << listed.error_message << "\n" << a.page->errors();
  }

  // The edit waits, shown as not yet published, and goes out once the
  // folder is back.
  const std::string badge = shared_row(kTitle) + "?.querySelector('[data-testid=unpublished-badge]')";
  ASSERT_TRUE(ua.click("having('main [role=tab]', 'Shared Guides')")) << ua.failure();
  ASSERT_TRUE(ua.wait_for("!!" + badge)) << "the waiting edit is not shown";
  fs::rename(team_dir.path() / "Finance-away", team);
  ASSERT_TRUE(ua.wait_for(shared_row(kTitle) + " !== null && !" + badge)) << "the edit was not published";
  EXPECT_NE(read_all(team / "projects" / kGuideId / "project.json").find("Open the quarterly report"),
            std::string::npos);
}

// A's lock runs out while A edits, and B publishes a newer version first:
// A's release keeps A's edits aside, A is told at once and brings them back
// as a guide of My Guides from the notice. Then a sync client brings a new
// guide's project file in two halves: the half file shows nothing, the
// whole one the guide.
TEST(TeamFlow, AnEditKeptAsideIsToldAndComesBackAsALocalGuide) {
  if (!can_mount_namespaces()) GTEST_SKIP() << "two machine ids need a mount namespace of their own (root)";
  test::TempDir team_dir;
  const fs::path team = team_dir.path() / "Finance";
  fs::create_directories(team);
  test::LoopbackHttpServer probe([](const test::HttpRequest&) {
    return test::HttpResponse{204, "No Content", {}, ""};
  });
  Member a = start_member("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "Ann", probe);
  Member b = start_member("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", "Bram", probe);
  seed_guide(storage_of(*a.page), kGuideId, kTitle, {{"Open the report", 320, 200}});
  reload_with_guide(*a.page, kTitle);
  add_team_library(a, team);
  add_team_library(b, team);
  PageUi& ua = *a.ui;
  PageUi& ub = *b.ui;
  const std::string row = "having('main tbody tr', " + js(kTitle) + ", 'contains')";
  ASSERT_TRUE(ua.hover("having('main tbody tr td', " + js(kTitle) + ", 'contains')")) << ua.failure();
  ASSERT_TRUE(ua.hover("button('Publish to Team', " + row + ")")) << ua.failure();
  ASSERT_TRUE(ua.click("having('[role=menu] [role=menuitem]', 'Finance')")) << ua.failure();
  ASSERT_TRUE(ua.shows("Guide moved to shared library"));

  // A edits the step under the lock.
  ASSERT_TRUE(ua.click("having('main [role=tab]', 'Shared Guides')")) << ua.failure();
  ASSERT_TRUE(ua.click(shared_title_cell(kTitle))) << ua.failure();
  ASSERT_TRUE(ua.wait_for("having('main header p', 'Team Auto-sync', 'prefix') !== null"));
  ASSERT_TRUE(ua.click("having('main article h3', 'Open the report')")) << ua.failure();
  ASSERT_TRUE(
      ua.type("document.querySelector('main article input[type=text]')", std::string("Open Ann's report") + kEnter))
      << ua.failure();
  ASSERT_TRUE(ua.shows("main article h3", "Open Ann's report"));

  // A's lock runs out (a machine asleep, a clock behind); B takes the
  // guide at once (before A's next renewal), edits and publishes.
  ASSERT_TRUE(ub.click("having('main [role=tab]', 'Shared Guides')")) << ub.failure();
  ASSERT_TRUE(ub.wait_for(shared_row(kTitle) + " !== null")) << "B does not list the guide";
  const std::string library = b.page->call("get_collaboration_settings").value["libraries"][0]["id"];
  const std::string step = b.page->call("get_steps", {{"projectId", kGuideId}, {"libraryId", library}}).value[0]["id"];
  // A renewal of A's that comes between the two renews the lock; then it
  // runs out again.
  CallOutcome took;
  ASSERT_TRUE(eventually([&] {
    auto lock = collaboration::read_lock_as_written(team, kGuideId);
    if (!lock) return false;
    lock->expires_at = parse_timestamp("2000-01-01T00:00:00Z").value();
    if (!collaboration::write_edit_lock(team, kGuideId, *lock).ok()) return false;
    took = b.page->call("acquire_edit_lock", {{"libraryId", library}, {"projectId", kGuideId}});
    return took.resolved && took.value == true;
  })) << took.error_message
      << took.value.dump();
  auto edited = b.page->call(
      "update_step_instruction",
      {{"id", step}, {"projectId", kGuideId}, {"instruction", "Open Bram's report"}, {"libraryId", library}});
  ASSERT_TRUE(edited.resolved) << edited.error_message;
  auto released = b.page->call("release_edit_lock", {{"libraryId", library}, {"projectId", kGuideId}});
  ASSERT_TRUE(released.resolved) << released.error_message;

  // A's next renewal finds B's lock (or A's release B's version): A is
  // sent back and told at once that the edits were kept aside.
  ASSERT_TRUE(ua.wait_for("document.querySelector('main').dataset.screen === 'dashboard'"));
  ASSERT_TRUE(ua.shows("your edits were not published")) << a.page->eval("return document.body.innerText;").dump();
  ASSERT_TRUE(ua.click("having('button', 'Open notifications', 'prefix')")) << ua.failure();
  ASSERT_TRUE(ua.shows("Edits to \"" + kTitle + "\" were not published"));
  ASSERT_TRUE(ua.click("button('Restore as a local guide')")) << ua.failure();
  const std::string mine = kTitle + " (my edits)";
  ASSERT_TRUE(ua.shows("Your edits are in My Guides as \"" + mine + "\"."));
  ASSERT_TRUE(ua.click("having('button', 'Open notifications', 'prefix')")) << ua.failure();
  ASSERT_TRUE(ua.click("having('main [role=tab]', 'My Guides')")) << ua.failure();
  ASSERT_TRUE(ua.click("having('main tbody tr td', " + js(mine) + ", 'contains')")) << ua.failure();
  ASSERT_TRUE(ua.shows("main article h3", "Open Ann's report")) << "the kept edit is not in the local guide";
  ASSERT_TRUE(ua.click("button('Back to My Guides')")) << ua.failure();
  // The team's guide is B's.
  EXPECT_NE(read_all(team / "projects" / kGuideId / "project.json").find("Open Bram's report"), std::string::npos);

  // A sync client writes a new guide's project file in two halves. Once B
  // lists a guide that came after the first half, it has seen that half.
  auto guide_data = [&](const std::string& id, const std::string& title) {
    collaboration::ProjectExportData data;
    data.project.id = id;
    data.project.title = title;
    data.project.created_at = parse_timestamp("2026-12-01T09:00:00Z").value();
    data.project.updated_at = data.project.created_at;
    data.project.theme_id = "default";
    data.project.collaboration_version = 1;
    return collaboration::project_export_to_pretty_json(data);
  };
  const std::string arriving = new_uuid_v4(), marker = new_uuid_v4();
  const std::string text = guide_data(arriving, "Arriving guide");
  fs::create_directories(team / "projects" / arriving);
  std::ofstream(team / "projects" / arriving / "project.json", std::ios::binary) << text.substr(0, text.size() / 2);
  ASSERT_TRUE(collaboration::write_project_file(team, marker,
                                                collaboration::parse_project_file(guide_data(marker, "Marker")).value())
                  .ok());
  ASSERT_TRUE(ub.wait_for(shared_row("Marker") + " !== null")) << "B does not list the marker";
  EXPECT_EQ(ub.value(shared_row("Arriving guide") + " === null"), true) << "a half file shows a guide";
  std::ofstream(team / "projects" / arriving / "project.json", std::ios::binary | std::ios::app)
      << text.substr(text.size() / 2);
  EXPECT_TRUE(ub.wait_for(shared_row("Arriving guide") + " !== null")) << "the whole file does not show the guide";
}

}  // namespace
}  // namespace tesmora::e2e
