// The web process that draws the page ends (it crashed, ran out of memory,
// was killed): the window loads the page again in a new one and tells the
// user; the core and the work it was doing go on. A page that ends again
// soon after shows the failure window instead of starting over and over.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "e2e/shell/gtk_dialog_driver.h"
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

// Pixels that differ between two pictures of the same size (a channel by
// more than 24), leaving out those `left_out` names; -1 when their sizes
// differ.
int differing_pixels(const RgbaImage& a, const RgbaImage& b,
                     const std::function<bool(uint32_t x, uint32_t y)>& left_out = {}) {
  if (a.width != b.width || a.height != b.height) return -1;
  int out = 0;
  for (uint32_t y = 0; y < a.height; ++y) {
    for (uint32_t x = 0; x < a.width; ++x) {
      if (left_out && left_out(x, y)) continue;
      const auto p = a.at(x, y), q = b.at(x, y);
      if (std::abs(p.r - q.r) > 24 || std::abs(p.g - q.g) > 24 || std::abs(p.b - q.b) > 24) ++out;
    }
  }
  return out;
}

// The open guide, the card scrolled to, the active step and a description
// half typed come back as they were: the window shows the same picture,
// the field still holds the text, and storing it then stores it.
TEST(PageRecovery, TheGuideItsScrollPlaceAndATextBeingTypedComeBack) {
  PageDriver page(TESMORA_PATH);
  PageUi ui(page.driver());
  std::vector<SeededStep> steps;
  for (int i = 0; i < 60; ++i) steps.push_back({"Step " + std::to_string(i + 1), 1280, 800});
  seed_guide(storage_of(page), kRecoveringGuideId, "Month end", steps);
  reload_with_guide(page, "Month end");
  ASSERT_TRUE(ui.click("having('main tbody tr td span', 'Month end')")) << ui.failure();
  ASSERT_TRUE(ui.shows("main h1", "Month end"));

  // Step 12 made active from the list: its card scrolls into the middle.
  const std::string step = seeded_step_id(kRecoveringGuideId, 12);
  const std::string card = "document.querySelector('[data-window-key=\"" + step + "\"] article')";
  ASSERT_TRUE(
      ui.click("[...document.querySelectorAll('[data-testid=step-rows] li button')]"
               ".find((b) => b.innerText === 'Step 12')"))
      << ui.failure();
  ASSERT_TRUE(ui.wait_for(card + "?.hasAttribute('data-active')"));
  // A place once the column has come to rest and the page has noted it.
  const std::string noted = R"((() => {
    const session = JSON.parse(localStorage.getItem('main_editor_session') || 'null');
    const column = document.querySelector('[data-testid=step-cards]');
    if (!session || !session.topStepId || !column) return false;
    const top = document.querySelector(`[data-window-key="${session.topStepId}"]`);
    if (!top) return false;
    const offset = column.getBoundingClientRect().top - top.getBoundingClientRect().top;
    return session.activeStepId === )" +
                            js(step) + R"( && Math.abs(offset - session.topOffset) < 1;
  })())";
  ASSERT_TRUE(ui.wait_for(noted));
  ASSERT_TRUE(
      ui.click("[..." + card + ".querySelectorAll('p')].find((p) => p.innerText === 'Click to add description...')"))
      << ui.failure();
  ASSERT_TRUE(ui.type(card + ".querySelector('textarea')", "Half typed")) << ui.failure();
  ASSERT_TRUE(ui.wait_for("JSON.parse(localStorage.getItem('main_editor_session')).field?.text === 'Half typed'"));

  const pid_t program = program_of(page);
  X11Desktop desktop(page.session().display());
  const unsigned long window = main_window_of(desktop, program);
  const auto where = desktop.geometry(window);
  ASSERT_TRUE(where);
  // The window has the keyboard; the pointer rests where nothing is drawn
  // hovered.
  GtkDialogDriver hands(page.session().display());
  ASSERT_TRUE(hands.focus(window));
  hands.move(where->x + where->width - 2, where->y + 70);
  std::optional<RgbaImage> before;
  ASSERT_TRUE(eventually([&] {
    auto first = desktop.capture(*where);
    auto second = desktop.capture(*where);
    if (!first || !second || differing_pixels(*first, *second) > 40) return false;
    before = std::move(first);
    return true;
  }));
  const auto corner = toast_corner(desktop, window);
  ASSERT_TRUE(corner);
  // The column's overlay scroll bar shows after a scroll and fades.
  const int column_right = static_cast<int>(
      ui.value("document.querySelector('[data-testid=step-cards]').getBoundingClientRect().right").get<double>());

  end_web_process(program);
  EXPECT_TRUE(shows_toast(desktop, window, *corner)) << page.errors();
  // The same picture but for the caret (it blinks) and the toast.
  int changed = -1;
  EXPECT_TRUE(eventually([&] {
    auto now = desktop.capture(*where);
    if (!now) return false;
    // Left out: the lower right corner, where the toast shows, and the
    // column's scroll bar.
    changed = differing_pixels(*before, *now, [&](uint32_t x, uint32_t y) {
      const bool toast = x + 24 + 384 + 24 >= now->width && y + 24 + 90 + 48 >= now->height;
      const bool scroll_bar = static_cast<int>(x) >= column_right - 16 && static_cast<int>(x) < column_right;
      return toast || scroll_bar;
    });
    return changed >= 0 && changed <= 40;
  })) << changed
      << " pixels differ";

  // The field has the focus again: Ctrl+Enter stores what was typed.
  hands.press("Return", /*control=*/true);
  EXPECT_TRUE(eventually([&] {
    const StoredGuide stored = read_guide(storage_of(page), kRecoveringGuideId);
    return stored.descriptions.size() == 60 && stored.descriptions[11] == "Half typed";
  })) << page.errors();
}

// A message window of the toolkit drawn by the test itself on the session's
// screen, at its top left corner: what the program's failure window looks
// like when it says `text` with the button `button`. The toolkit is started
// here once, so this suite holds nothing else.
std::optional<RgbaImage> drawn_message(DesktopSession& session, const std::string& text, const std::string& button) {
  static const bool ready = [&] {
    for (const auto& [name, value] : session.env()) setenv(name.c_str(), value.c_str(), 1);
    gdk_set_allowed_backends("x11");
    return gtk_init_check(nullptr, nullptr) == TRUE;
  }();
  if (!ready) return std::nullopt;
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, "%s", text.c_str());
  gtk_dialog_add_button(GTK_DIALOG(dialog), button.c_str(), GTK_RESPONSE_CLOSE);
  gtk_window_set_title(GTK_WINDOW(dialog), "Tesmora");
  gtk_window_move(GTK_WINDOW(dialog), 0, 0);
  gtk_widget_show(dialog);
  X11Desktop desktop(session.display());
  std::optional<RgbaImage> drawn;
  eventually([&] {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    GdkWindow* own = gtk_widget_get_window(dialog);
    if (!own || !gdk_window_is_viewable(own)) return false;
    int x = 0, y = 0;
    gdk_window_get_origin(own, &x, &y);
    const Geometry area{x, y, gdk_window_get_width(own), gdk_window_get_height(own)};
    auto first = desktop.capture(area);
    auto second = desktop.capture(area);
    if (!first || !second || first->pixels != second->pixels) return false;
    drawn = std::move(first);
    return true;
  });
  gtk_widget_destroy(dialog);
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  return drawn;
}

TEST(PageRecoveryInDutch, TheFailureWindowSpeaksThePagesLanguage) {
  PageDriver page(TESMORA_PATH);
  PageUi ui(page.driver());
  ASSERT_TRUE(ui.click("button('Settings', document.querySelector('aside'))")) << ui.failure();
  ASSERT_TRUE(
      ui.click("[...document.querySelectorAll('#settings-language option')]"
               ".find((o) => o.textContent === 'Nederlands')"))
      << ui.failure();
  ASSERT_TRUE(eventually([&] { return page.call("get_setting", {{"key", "app_locale"}}).value == "nl"; }));

  const pid_t program = program_of(page);
  X11Desktop desktop(page.session().display());
  const unsigned long window = main_window_of(desktop, program);
  const auto before = toast_corner(desktop, window);
  ASSERT_TRUE(before);
  const pid_t first = end_web_process(program);
  // The second end only once the new web process has drawn the page: one
  // killed while it starts up takes the whole program down inside WebKit.
  ASSERT_TRUE(shows_toast(desktop, window, *before)) << page.errors();
  ASSERT_TRUE(eventually([&] {
    const auto now = web_processes(program);
    return !now.empty() && std::count(now.begin(), now.end(), first) == 0;
  }));
  end_web_process(program);
  std::optional<Geometry> failure;
  ASSERT_TRUE(eventually([&] {
    for (const auto& top : desktop.shown_windows("Tesmora")) {
      auto size = top.pid == program ? desktop.geometry(top.id) : std::nullopt;
      if (size && size->width < 800) failure = size;
    }
    return failure.has_value();
  })) << page.errors();
  // The line on standard error stays English, for whoever reads the logs.
  EXPECT_NE(page.errors().find("Tesmora's window stopped twice within a minute (its web process crashed)."),
            std::string::npos);

  // Neither window drawn as the one under the pointer.
  GtkDialogDriver hands(page.session().display());
  hands.move(1919, 1079);
  std::optional<RgbaImage> shown;
  ASSERT_TRUE(eventually([&] {
    auto a = desktop.capture(*failure);
    auto b = desktop.capture(*failure);
    if (!a || !b || a->pixels != b->pixels) return false;
    shown = std::move(a);
    return true;
  }));
  const auto dutch = drawn_message(page.session(),
                                   "Het venster van Tesmora is binnen een minuut twee keer gestopt (het webproces is "
                                   "vastgelopen). Je guides zijn opgeslagen; start Tesmora opnieuw.",
                                   "_Sluiten");
  const auto english = drawn_message(page.session(),
                                     "Tesmora's window stopped twice within a minute (its web process crashed). Your "
                                     "guides are saved; start Tesmora again.",
                                     "_Close");
  ASSERT_TRUE(dutch && english);
  const int from_dutch = differing_pixels(*shown, *dutch);
  const int from_english = differing_pixels(*shown, *english);
  EXPECT_GE(from_dutch, 0) << "the failure window is " << *failure << ", the Dutch one " << dutch->width << "x"
                           << dutch->height;
  EXPECT_LE(from_dutch, static_cast<int>(shown->width * shown->height / 200)) << from_dutch << " pixels differ";
  EXPECT_TRUE(from_english < 0 || from_english > from_dutch * 4 + 100) << "the English one looks the same";
}

}  // namespace
}  // namespace tesmora::e2e
