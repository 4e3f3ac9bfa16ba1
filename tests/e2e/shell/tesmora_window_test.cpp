// The program itself on a desktop: its window and page, a command and an
// event through the core, a second start, closing the window, a failed start.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "e2e/shell/page_driver.h"
#include "e2e/shell/page_ui.h"
#include "e2e/shell/x11_windows.h"

namespace tesmora::e2e {
namespace {

// Children of `parent` that ended and were never waited for.
int zombie_children(pid_t parent) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent && state == 'Z') ++count;
  }
  return count;
}

TEST(TesmoraWindow, ThePageTalksToTheCore) {
  PageDriver page(TESMORA_PATH);
  EXPECT_EQ(page.driver().title(), "Tesmora");
  EXPECT_EQ(page.eval("return location.href;"), "tesmora://localhost/index.html");

  auto storage = page.call("get_storage_path");
  ASSERT_TRUE(storage.resolved) << storage.error_message;
  EXPECT_EQ(storage.value, (page.session().data_home() / "com.tesmora.desktop" / "storage").string());

  auto missing = page.call("get_storage_path_for_id", {{"libraryId", "no-such-library"}});
  EXPECT_FALSE(missing.resolved);
  EXPECT_TRUE(missing.error_is_text);
  EXPECT_EQ(missing.error_message, "Library not found: no-such-library");

  Json status = page.driver().execute_async(R"(
    const done = arguments[0];
    window.__TESMORA__.listen('recording_status_changed', (e) => done(e.payload))
      .then(() => window.__TESMORA__.invoke('set_pause_status', { paused: false }))
      .catch((e) => done('failed: ' + e));
  )");
  EXPECT_EQ(status, Json({{"is_active", false}, {"is_paused", false}, {"project_id", nullptr}}));

  // The document came with its policy: an injected inline script does not run.
  EXPECT_EQ(page.eval("const s = document.createElement('script'); s.textContent = 'window.__ran = 1;';"
                      "document.head.appendChild(s); return window.__ran === undefined;"),
            true);
}

TEST(TesmoraWindow, ASecondStartFocusesTheOneWindow) {
  PageDriver page(TESMORA_PATH);
  X11Desktop desktop(page.session().display());
  ASSERT_TRUE(eventually([&] { return desktop.shown_windows("Tesmora").size() == 1; }));
  auto window = desktop.shown_windows("Tesmora").front();
  // The class the installed desktop entry names (StartupWMClass).
  EXPECT_EQ(desktop.window_class(window.id), "Tesmora");

  desktop.take_focus();
  ASSERT_NE(desktop.focused_window(), window.id);

  Process second({TESMORA_PATH, "--ignored-argument"}, page.session().env());
  EXPECT_EQ(second.wait(), 0) << second.errors();
  EXPECT_EQ(second.output(), "Main: Starting application...\n");

  EXPECT_TRUE(eventually([&] { return desktop.focused_window() == window.id; }));
  auto shown = desktop.shown_windows("Tesmora");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown.front().id, window.id);
  EXPECT_EQ(page.driver().window_handles().size(), 1u);
  EXPECT_TRUE(page.call("get_storage_path").resolved);
}

TEST(TesmoraWindow, ClosingTheMainWindowEndsTheProgram) {
  DesktopSession session;
  X11Desktop desktop(session.display());
  Process program({TESMORA_PATH}, session.env());
  std::vector<TopLevel> windows;
  ASSERT_TRUE(eventually([&] {
    windows.clear();
    for (const auto& window : desktop.shown_windows("Tesmora")) {
      if (window.pid == program.pid()) windows.push_back(window);
    }
    return windows.size() == 1;
  })) << program.errors();
  // The data folder exists once start-up has run.
  ASSERT_TRUE(
      eventually([&] { return std::filesystem::exists(session.data_home() / "com.tesmora.desktop" / "storage"); }));

  desktop.request_close(windows.front().id);
  EXPECT_EQ(program.wait(), 0) << program.errors();
  EXPECT_EQ(program.output(), "Main: Starting application...\n");
}

TEST(TesmoraWindow, ARestartRequestStartsTheProgramAnewInItsPlace) {
  DesktopSession session;
  X11Desktop desktop(session.display());
  Process program({TESMORA_SHELL_FIXTURE_PATH, "--first"}, session.env());
  auto own_window = [&] {
    std::optional<TopLevel> found;
    for (const auto& window : desktop.shown_windows("Tesmora")) {
      if (window.pid == program.pid()) found = window;
    }
    return found;
  };
  ASSERT_TRUE(eventually([&] { return own_window().has_value(); })) << program.errors();
  auto starts = [&] {
    const std::string errors = program.errors();
    int count = 0;
    for (auto at = errors.find("fixture: started"); at != std::string::npos;
         at = errors.find("fixture: started", at + 1))
      ++count;
    return count;
  };
  ASSERT_EQ(starts(), 1);

  // A second start asks the first to restart (the fixture's way to reach the
  // request a restore makes), then ends.
  Process second({TESMORA_SHELL_FIXTURE_PATH, "--restart"}, session.env());
  EXPECT_EQ(second.wait(), 0) << second.errors();
  // The same process (the program is executed anew in place) starts again
  // and shows its window.
  ASSERT_TRUE(eventually([&] { return starts() == 2 && own_window().has_value(); })) << program.errors();
  // The web processes of the first start end with it and are reaped, not
  // left as zombies under the program.
  EXPECT_TRUE(eventually([&] { return zombie_children(program.pid()) == 0; }))
      << zombie_children(program.pid()) << " zombies";
  desktop.request_close(own_window()->id);
  EXPECT_EQ(program.wait(), 0) << program.errors();
}

// From the first frame the X server holds for the new window until the
// page draws, the window is the background of the theme the page will draw
// in (white when light, neutral 950 when dark), never the toolkit's grey nor
// black: the theme chosen in Settings, else the desktop's preference.
TEST(TesmoraWindow, TheWindowShowsTheColourOfThePagesThemeFromItsFirstFrame) {
  struct Case {
    const char* name;
    bool dark_desktop;
    // The button chosen in Settings at an earlier start; none: a first start.
    const char* chosen;
    Rgba colour;
  };
  const std::vector<Case> cases = {
      {"a first start on a light desktop", false, nullptr, {255, 255, 255, 255}},
      {"a first start on a dark desktop", true, nullptr, {3, 24, 40, 255}},
      {"Dark chosen on a light desktop", false, "Dark", {3, 24, 40, 255}},
      {"Light chosen on a dark desktop", true, "Light", {255, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto session = std::make_shared<DesktopSession>();
    if (c.dark_desktop) {
      std::filesystem::create_directories(session->config_home() / "gtk-3.0");
      std::ofstream(session->config_home() / "gtk-3.0" / "settings.ini")
          << "[Settings]\ngtk-application-prefer-dark-theme=1\n";
    }
    if (c.chosen) {
      PageDriver page(TESMORA_PATH, session);
      PageUi ui(page.driver());
      ASSERT_TRUE(ui.click("having('aside button', 'Settings')")) << ui.failure();
      ASSERT_TRUE(ui.click("button(" + js(c.chosen) + ")")) << ui.failure();
      const std::string stored = std::string(c.chosen) == "Dark" ? "dark" : "light";
      ASSERT_TRUE(eventually([&] { return page.call("get_setting", {{"key", "app_theme"}}).value == stored; }));
      ASSERT_TRUE(page.quit());
    }
    X11Desktop desktop(session->display());
    Process program({TESMORA_PATH}, session->env());
    unsigned long window = 0;
    ASSERT_TRUE(eventually([&] {
      auto shown = desktop.shown_windows("Tesmora");
      if (shown.empty()) return false;
      window = shown.front().id;
      return true;
    })) << program.errors();
    // Every frame until the page's first drawing (a frame of more than one
    // colour), every 50 ms; each sampled at every 4th pixel.
    int flat_frames = 0;
    std::optional<Rgba> wrong;
    const bool painted = eventually(
        [&] {
          auto where = desktop.geometry(window);
          if (!where) return false;
          auto pixels = desktop.capture(*where);
          if (!pixels || pixels->width == 0) return false;
          const auto first = pixels->at(0, 0);
          for (uint32_t y = 0; y < pixels->height; y += 4) {
            for (uint32_t x = 0; x < pixels->width; x += 4) {
              const auto p = pixels->at(x, y);
              if (std::abs(p.r - first.r) + std::abs(p.g - first.g) + std::abs(p.b - first.b) > 24) return true;
            }
          }
          ++flat_frames;
          if (std::abs(first.r - c.colour.r) + std::abs(first.g - c.colour.g) + std::abs(first.b - c.colour.b) > 12) {
            wrong = first;
          }
          return false;
        },
        std::chrono::seconds(60));
    ASSERT_TRUE(painted) << program.errors();
    EXPECT_GT(flat_frames, 0) << "the page drew before any frame was seen";
    EXPECT_FALSE(wrong.has_value()) << "a frame of " << int(wrong->r) << "," << int(wrong->g) << "," << int(wrong->b)
                                    << " before the page drew";
    program.kill();
  }
}

TEST(TesmoraWindow, AFailedStartShowsItsLineAndEndsWithCode101WhenClosed) {
  DesktopSession session;
  // The data folder cannot be made: its place is taken by a file.
  std::ofstream(session.home() / "not-a-folder") << "x";
  auto env = session.env();
  env["XDG_DATA_HOME"] = (session.home() / "not-a-folder").string();
  Process program({TESMORA_PATH}, env);
  // A desktop user sees no standard error: the failure is a message window,
  // the only window of the program (the page's window is gone).
  X11Desktop desktop(session.display());
  // (The main window may show for a moment before the set-up fails.)
  std::vector<TopLevel> shown;
  ASSERT_TRUE(eventually([&] {
    shown.clear();
    for (const auto& window : desktop.shown_windows("Tesmora")) {
      if (window.pid == program.pid()) shown.push_back(window);
    }
    if (shown.size() != 1) return false;
    auto size = desktop.geometry(shown.front().id);
    return size && size->width < 800;
  })) << "no message window alone: "
      << program.errors();
  EXPECT_NE(program.errors().find("Failed to setup app: Cannot create folder " +
                                  (session.home() / "not-a-folder" / "com.tesmora.desktop").string()),
            std::string::npos)
      << program.errors();

  desktop.request_close(shown.front().id);
  EXPECT_EQ(program.wait(), 101);
}

}  // namespace
}  // namespace tesmora::e2e
