// The web process that draws the page ends (it crashed, ran out of memory,
// was killed): the window loads the page again in a new one and tells the
// user; the core and the work it was doing go on. A page that ends again
// soon after shows the failure window instead of starting over and over.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "e2e/shell/guide_seed.h"
#include "e2e/shell/page_driver.h"
#include "e2e/shell/page_ui.h"
#include "e2e/shell/seeded_page.h"
#include "e2e/shell/x11_windows.h"
#include "util/read_file.h"

namespace tesmora::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kRecoveringGuideId = "00000000-0000-4000-8000-000000000039";

struct ProcessEntry {
  pid_t pid = 0, parent = 0;
  char state = 0;
  std::string name;
};

std::vector<ProcessEntry> all_processes() {
  std::vector<ProcessEntry> out;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = read_whole_file(entry.path() / "stat").value_or("");
    const auto open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    ProcessEntry p;
    p.pid = std::stoi(name);
    p.name = stat.substr(open + 1, close - open - 1);
    std::istringstream rest(stat.substr(close + 2));
    rest >> p.state >> p.parent;
    out.push_back(p);
  }
  return out;
}

// The live web processes under `program` (children or further down).
std::vector<pid_t> web_processes(pid_t program) {
  const auto processes = all_processes();
  std::set<pid_t> below{program};
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& p : processes) {
      if (below.count(p.parent) && below.insert(p.pid).second) grew = true;
    }
  }
  std::vector<pid_t> out;
  for (const auto& p : processes) {
    if (p.pid != program && below.count(p.pid) && p.state != 'Z' && p.name.starts_with("WebKitWebProces")) {
      out.push_back(p.pid);
    }
  }
  return out;
}

pid_t program_of(PageDriver& page) {
  X11Desktop desktop(page.session().display());
  pid_t pid = 0;
  EXPECT_TRUE(eventually([&] {
    auto shown = desktop.shown_windows("Tesmora");
    if (shown.empty()) return false;
    pid = shown.front().pid;
    return true;
  }));
  return pid;
}

// Ends the page's web process as a crash would, and returns it.
pid_t end_web_process(pid_t program) {
  std::vector<pid_t> web;
  EXPECT_TRUE(eventually([&] { return !(web = web_processes(program)).empty(); })) << "no web process";
  for (pid_t pid : web) ::kill(pid, SIGKILL);
  return web.empty() ? 0 : web.front();
}

// WebDriver's session ends with the web process, so what follows is read
// from the screen, as the user sees it: the toast in the window's lower
// right corner, dark text on a light card where the empty page was.
struct Corner {
  Geometry area;
  int dark = 0;   // pixels of text
  int light = 0;  // pixels of the card
};

std::optional<Corner> toast_corner(X11Desktop& desktop, unsigned long window) {
  auto where = desktop.geometry(window);
  if (!where || where->width < 500 || where->height < 200) return std::nullopt;
  Corner corner;
  corner.area = Geometry{where->x + where->width - 24 - 384, where->y + where->height - 24 - 90, 384, 90};
  auto pixels = desktop.capture(corner.area);
  if (!pixels) return std::nullopt;
  for (uint32_t y = 0; y < pixels->height; ++y) {
    for (uint32_t x = 0; x < pixels->width; ++x) {
      const auto p = pixels->at(x, y);
      const int luma = (p.r * 3 + p.g * 6 + p.b) / 10;
      if (luma < 90) ++corner.dark;
      if (luma > 235) ++corner.light;
    }
  }
  return corner;
}

unsigned long main_window_of(X11Desktop& desktop, pid_t program) {
  unsigned long id = 0;
  EXPECT_TRUE(eventually([&] {
    for (const auto& window : desktop.shown_windows("Tesmora")) {
      if (window.pid == program) id = window.id;
    }
    return id != 0;
  }));
  return id;
}

// The corner shows a toast now that it did not show before.
::testing::AssertionResult shows_toast(X11Desktop& desktop, unsigned long window, const Corner& before) {
  std::optional<Corner> now;
  if (eventually([&] {
        now = toast_corner(desktop, window);
        return now && now->dark > 150 && now->dark > before.dark + 150 && now->light > 384 * 90 / 3;
      })) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no toast in the corner: " << (now ? now->dark : -1) << " dark and "
                                       << (now ? now->light : -1) << " light pixels, before " << before.dark;
}

TEST(PageRecovery, AnIdlePageComesBackOnceAndASecondEndShowsTheFailureWindow) {
  PageDriver page(TESMORA_PATH);
  PageUi ui(page.driver());
  ASSERT_TRUE(ui.wait_for("document.querySelector('main')?.dataset.screen === 'dashboard'"));
  const pid_t program = program_of(page);
  X11Desktop desktop(page.session().display());
  const unsigned long window = main_window_of(desktop, program);
  const auto before = toast_corner(desktop, window);
  ASSERT_TRUE(before);
  const pid_t first = end_web_process(program);

  // A new web process draws the page again, and the user is told.
  EXPECT_TRUE(shows_toast(desktop, window, *before)) << page.errors();
  EXPECT_TRUE(eventually([&] {
    const auto now = web_processes(program);
    return !now.empty() && std::count(now.begin(), now.end(), first) == 0;
  }));
  EXPECT_NE(page.errors().find("The page of window main stopped (its web process crashed); loading it again"),
            std::string::npos)
      << page.errors();

  // Again within a minute: the failure window, alone, and the program ends
  // once it is closed.
  end_web_process(program);
  std::vector<TopLevel> shown;
  ASSERT_TRUE(eventually([&] {
    shown.clear();
    for (const auto& top : desktop.shown_windows("Tesmora")) {
      if (top.pid == program) shown.push_back(top);
    }
    if (shown.size() != 1) return false;
    auto size = desktop.geometry(shown.front().id);
    return size && size->width < 800;
  })) << "no failure window alone: "
      << page.errors();
  EXPECT_NE(page.errors().find("Tesmora's window stopped twice within a minute (its web process crashed)."),
            std::string::npos)
      << page.errors();
  desktop.request_close(shown.front().id);
  EXPECT_TRUE(eventually([&] { return has_ended(program); })) << page.errors();
}

TEST(PageRecovery, AnExportGoesOnWhileThePageComesBack) {
  PageDriver page(TESMORA_PATH);
  std::vector<SeededStep> steps;
  for (int i = 0; i < 40; ++i) steps.push_back({"Step " + std::to_string(i + 1), 1280, 800});
  seed_guide(storage_of(page), kRecoveringGuideId, "Month end", steps);
  reload_with_guide(page, "Month end");
  const pid_t program = program_of(page);
  X11Desktop desktop(page.session().display());
  const unsigned long window = main_window_of(desktop, program);
  const auto before = toast_corner(desktop, window);
  ASSERT_TRUE(before);

  // The export runs in the core; the page waits for its answer.
  const fs::path target = page.session().home() / "month-end.html";
  page.driver().execute(R"(
    window.__export = 'running';
    window.__TESMORA__.invoke('export_project_to_html', { id: arguments[0], targetPath: arguments[1] })
      .then(() => { window.__export = 'done'; }, (e) => { window.__export = String(e); });
    return true;)",
                        Json::array({kRecoveringGuideId, target.string()}));
  end_web_process(program);
  EXPECT_TRUE(shows_toast(desktop, window, *before)) << page.errors();

  // The file is written whole although the page that asked for it is gone.
  EXPECT_TRUE(eventually([&] {
    std::error_code ec;
    if (!fs::exists(target, ec)) return false;
    const std::string html = read_all(target);
    return html.find("Step 40") != std::string::npos && html.rfind("</html>") != std::string::npos;
  })) << page.errors();
}

}  // namespace
}  // namespace tesmora::e2e
