// Recording over programs we did not write, on a desktop with a window
// manager (openbox): menus of the menu bar, context menus and submenus,
// notebook tabs, dialogs that close on the click, and a terminal without
// accessibility. Each click is made twice over: as a tap (press and release
// at once, the program reacts before any look after the press) and held.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "linux/live_recording.h"
#include "linux/x11_fixtures.h"
#include "platform/linux/atspi_accessibility.h"
#include "platform/linux/rest_looks.h"
#include "platform/linux/x11_screen.h"
#include "recorder/element_description.h"

namespace tesmora::platform::linux_backend::test {
namespace {

using Steps = std::vector<std::pair<std::string, std::string>>;

bool window_manager_running() {
  X11Connection x11;
  Display* d = x11.get();
  Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const bool set = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format, &items,
                                      &after, &data) == Success &&
                   items == 1;
  if (data) XFree(data);
  return set;
}

class UnderAWindowManager : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A window manager that ended leaves its mark on the root window.
    {
      X11Connection x11;
      ASSERT_TRUE(x11) << "no X display";
      XDeleteProperty(x11.get(), DefaultRootWindow(x11.get()),
                      XInternAtom(x11.get(), "_NET_SUPPORTING_WM_CHECK", False));
      XSync(x11.get(), False);
    }
    wm_ = new Program({"openbox", "--sm-disable"});
    ASSERT_TRUE(wm_->started());
    ASSERT_TRUE(wait_until(window_manager_running));
  }
  static void TearDownTestSuite() {
    delete wm_;
    wm_ = nullptr;
  }

  static inline Program* wm_ = nullptr;
};

// What a click at the point would be described as, asked now.
std::string text_at(Accessibility& a11y, int x, int y) {
  return recorder::click_instruction_at_point(a11y, "click", x, y).value_or("(failed)");
}

std::string trimmed_name(AutomationElement& e) {
  auto name = e.name();
  return name ? recorder::usable_text(*name).value_or("") : "";
}

// Depth first below `e` (not `e` itself) for a showing element of that name.
std::optional<ElementRect> find_below(AutomationElement& e, const std::string& name, int depth, int& budget) {
  if (depth <= 0) return std::nullopt;
  auto child = e.first_child();
  while (child && *child && budget-- > 0) {
    auto r = (*child)->bounding_rectangle();
    if (trimmed_name(**child) == name && r && r->right > r->left && r->left >= 0) return *r;
    if (auto inner = find_below(**child, name, depth - 1, budget)) return inner;
    child = (*child)->next_sibling();
  }
  return std::nullopt;
}

// The element of that name in the tree around the element at the point:
// below it, or below one of its ancestors up to `up` levels.
std::optional<ElementRect> find_near(Accessibility& a11y, int x, int y, const std::string& name, int up) {
  std::optional<ElementRect> found;
  (void)a11y.element_at_point(x, y, [&](AutomationElement* e) {
    if (!e) return;
    AutomationElement::Ptr owned;
    AutomationElement* at = e;
    for (int level = 0; level <= up && at && !found; ++level) {
      int budget = 2000;
      found = find_below(*at, name, 30, budget);
      if (found) break;
      auto parent = at->parent();
      if (!parent || !*parent) break;
      owned = std::move(*parent);
      at = owned.get();
    }
  });
  return found;
}

int cx(const ElementRect& r) { return (r.left + r.right) / 2; }
int cy(const ElementRect& r) { return (r.top + r.bottom) / 2; }

// The pixels of the rectangle in both images are the same.
bool same_pixels(const RgbaImage& a, const RgbaImage& b, const ElementRect& r) {
  if (a.width != b.width || a.height != b.height || r.right > static_cast<int>(a.width) ||
      r.bottom > static_cast<int>(a.height))
    return false;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      for (int c = 0; c < 3; ++c)
        if (a.pixel(x, y)[c] != b.pixel(x, y)[c]) return false;
  return true;
}

RgbaImage screen_now(Screen& screen) {
  auto monitors = screen.list_monitors();
  auto image = screen.capture_monitor(monitors.value().front());
  return image.ok() ? std::move(*image) : RgbaImage();
}

// The top-level windows of the process that the window manager does not
// manage (GTK 4's popovers, menus), with their rectangles.
std::vector<Rect> unmanaged_windows_of(pid_t pid) {
  X11Connection x11;
  Display* d = x11.get();
  std::vector<Rect> out;
  for (const TopLevel& top : top_levels(d)) {
    XWindowAttributes attrs{};
    if (!XGetWindowAttributes(d, top.frame, &attrs) || attrs.map_state != IsViewable || !attrs.override_redirect)
      continue;
    if (window_pid(d, top.client) != pid || attrs.width < 20 || attrs.height < 20) continue;
    out.push_back(Rect{attrs.x, attrs.y, attrs.width, attrs.height});
  }
  return out;
}

// A click as a person makes it: the pointer comes to rest on the target
// (the recorder has looked at it), then the button goes down and comes up
// 5 ms later (a tap) or 150 ms later (held).
struct Clicker {
  LiveRecording& rec;
  bool tap;
  std::size_t steps = 0;

  // `opens_menu`: a menu bar's title or a drop-down. Held for a while and
  // let go where it was pressed, GTK closes what it opened again; like a
  // right button held over a context menu, those are always taps.
  bool click(int x, int y, unsigned int button = 1, bool opens_menu = false) {
    rec.x.move(x, y);
    if (!rest_looks().wait_for_look_at(x, y, std::chrono::seconds(20))) return false;
    ++steps;
    rec.x.click(x, y, button, tap || button != 1 || opens_menu ? 5 : 150);
    return rec.stored(steps);
  }
};

class Taps : public UnderAWindowManager, public ::testing::WithParamInterface<bool> {};

std::string how(bool tap) { return tap ? "tapped" : "held"; }

// Mousepad's Edit menu, one of its submenus, and a tab of its preferences:
// the menu's window is listed nowhere in GTK's tree, its items hang under
// the menu bar's "Edit"; the tab's page lies outside the tab.
TEST_P(Taps, MousepadMenuItemsSubmenuItemsAndPreferenceTabs) {
  const bool tap = GetParam();
  Program mousepad({"mousepad", "--disable-server"});
  ASSERT_TRUE(mousepad.started());
  LiveRecording rec;
  ASSERT_TRUE(rec.started());
  Clicker c{rec, tap};
  // Read in this process, where elements can be walked.
  auto tree = make_atspi_accessibility();
  std::optional<Rect> window;
  ASSERT_TRUE(wait_until([&] { return (window = window_of_process(mousepad.pid())).has_value(); }));
  const int file_x = window->x + 15, bar_y = window->y + 12;
  ASSERT_TRUE(wait_until([&] { return text_at(rec.a11y(), file_x, bar_y) == "Click on: \"File\""; }));
  const RgbaImage no_menu = screen_now(rec.screen());
  std::optional<ElementRect> edit, convert, preferences, lowercase;
  ASSERT_TRUE((edit = find_near(*tree, file_x, bar_y, "Edit", 1)));

  // Edit, then an item of its submenu "Convert".
  ASSERT_TRUE(c.click(cx(*edit), cy(*edit), 1, true));
  ASSERT_TRUE(wait_until([&] { return (convert = find_near(*tree, cx(*edit), cy(*edit), "Convert", 0)).has_value(); }));
  rec.x.move(cx(*convert), cy(*convert));
  ASSERT_TRUE(
      wait_until([&] { return (lowercase = find_near(*tree, cx(*edit), cy(*edit), "To Lowercase", 0)).has_value(); }));
  // Along the submenu's row first, so the submenu stays open.
  rec.x.move(cx(*lowercase), cy(*convert));
  ASSERT_TRUE(c.click(cx(*lowercase), cy(*lowercase)));

  // Edit, then Preferences..., whose screenshot shows the open menu.
  ASSERT_TRUE(c.click(cx(*edit), cy(*edit), 1, true));
  ASSERT_TRUE(wait_until(
      [&] { return (preferences = find_near(*tree, cx(*edit), cy(*edit), "Preferences...", 0)).has_value(); }));
  std::optional<ElementRect> undo = find_near(*tree, cx(*edit), cy(*edit), "Undo", 0);
  ASSERT_TRUE(undo);
  // The tree lists the menu before it is drawn; a person sees it first.
  ASSERT_TRUE(wait_until([&] { return !same_pixels(screen_now(rec.screen()), no_menu, *undo); }));
  rec.x.move(cx(*preferences), cy(*preferences));
  ASSERT_TRUE(rest_looks().wait_for_look_at(cx(*preferences), cy(*preferences), std::chrono::seconds(20)));
  const RgbaImage menu_open = screen_now(rec.screen());
  ASSERT_TRUE(c.click(cx(*preferences), cy(*preferences)));

  // The tab "Editor" of the preferences dialog.
  std::optional<std::pair<Rect, std::string>> dialog;
  ASSERT_TRUE(wait_until([&] {
    for (auto& w : windows_of_process(mousepad.pid()))
      if (w.second == "Mousepad Preferences") dialog = w;
    return dialog.has_value();
  }));
  std::optional<ElementRect> editor_tab;
  ASSERT_TRUE(wait_until([&] {
    return (editor_tab = find_near(*tree, dialog->first.cx(), dialog->first.cy(), "Editor", 30)).has_value();
  }));
  ASSERT_TRUE(c.click(cx(*editor_tab), cy(*editor_tab)));

  Steps steps = rec.stop();
  EXPECT_EQ(steps, (Steps{{"click", "Click on: \"Edit\""},
                          {"click", "Click on: \"To Lowercase\""},
                          {"click", "Click on: \"Edit\""},
                          {"click", "Click on: \"Preferences...\""},
                          {"click", "Click on: \"Editor\""}}))
      << how(tap);
  // The menu as it was open under the pointer, not what the click left.
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_TRUE(same_pixels(rec.screenshot(3), menu_open, *undo)) << how(tap);
}

// The context menu of mousepad's text: a right click, then an item.
TEST_P(Taps, MousepadContextMenuItem) {
  const bool tap = GetParam();
  Program mousepad({"mousepad", "--disable-server"});
  ASSERT_TRUE(mousepad.started());
  LiveRecording rec;
  ASSERT_TRUE(rec.started());
  Clicker c{rec, tap};
  // Read in this process, where elements can be walked.
  auto tree = make_atspi_accessibility();
  std::optional<Rect> window;
  ASSERT_TRUE(wait_until([&] { return (window = window_of_process(mousepad.pid())).has_value(); }));
  const int tx = window->cx(), ty = window->cy();
  ASSERT_TRUE(wait_until([&] { return text_at(rec.a11y(), tx, ty) == "Click on the text field"; }));
  ASSERT_TRUE(c.click(tx, ty, 3));
  std::optional<ElementRect> select_all;
  // The menu opens at the pointer; its items are looked for around it.
  ASSERT_TRUE(wait_until([&] {
    for (int dy = 5; dy < 400 && !select_all; dy += 12)
      if (text_at(rec.a11y(), tx + 30, ty + dy) == "Click on: \"Select All\"")
        select_all = ElementRect{tx + 30, ty + dy, tx + 31, ty + dy + 1};
    return select_all.has_value();
  }));
  ASSERT_TRUE(c.click(cx(*select_all), cy(*select_all)));
  Steps steps = rec.stop();
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].first, "right_click");
  EXPECT_EQ(steps[1], (std::pair<std::string, std::string>{"click", "Click on: \"Select All\""})) << how(tap);
}

// An office program's menus, drawn by its own toolkit through its GTK
// plugin: an item of the menu bar's Edit menu, an item of its submenu
// Track Changes, and an item of the document's context menu, which is a
// window of its own. Each is clicked where it is drawn, and its screenshot
// shows the menu open.
TEST_P(Taps, AnOfficeProgramsMenuSubmenuAndContextMenuItems) {
  const bool tap = GetParam();
  tesmora::test::TempDir profile;
  setenv("SAL_USE_VCLPLUGIN", "gtk3", 1);
  // The program itself, not its launcher, which runs it as another process.
  const std::string office = "/usr/lib/libreoffice/program/soffice.bin";
  const std::string options =
      "--norestore --nologo --nolockcheck -env:UserInstallation=file://" + profile.path().string();
  // Its first start makes the profile and ends, asking its launcher to
  // start it again.
  ASSERT_EQ(std::system((office + " --terminate_after_init " + options + " >/dev/null 2>&1").c_str()), 0);
  Program writer({office, "--writer", "--norestore", "--nologo", "--nolockcheck",
                  "-env:UserInstallation=file://" + profile.path().string()});
  ASSERT_TRUE(writer.started());
  LiveRecording rec;
  ASSERT_TRUE(rec.started());
  Clicker c{rec, tap};
  auto tree = make_atspi_accessibility();
  std::optional<Rect> window;
  ASSERT_TRUE(
      wait_until([&] { return (window = window_of_process(writer.pid())).has_value(); }, std::chrono::seconds(60)));
  std::optional<ElementRect> edit, select_all;
  ASSERT_TRUE(
      wait_until([&] { return (edit = find_near(*tree, window->x + 20, window->y + 10, "Edit", 3)).has_value(); },
                 std::chrono::seconds(60)));
  ASSERT_TRUE(wait_until([&] { return text_at(rec.a11y(), cx(*edit), cy(*edit)) == "Click on: \"Edit\""; }));
  const RgbaImage no_menu = screen_now(rec.screen());
  // Edit, then Select All.
  ASSERT_TRUE(c.click(cx(*edit), cy(*edit), 1, true));
  std::optional<ElementRect> copy;
  ASSERT_TRUE(wait_until([&] {
    return (select_all = find_near(*tree, cx(*edit), cy(*edit), "Select All", 0)) &&
           (copy = find_near(*tree, cx(*edit), cy(*edit), "Copy", 0));
  }));
  ASSERT_TRUE(wait_until([&] { return !same_pixels(screen_now(rec.screen()), no_menu, *copy); }));
  rec.x.move(cx(*select_all), cy(*select_all));
  ASSERT_TRUE(rest_looks().wait_for_look_at(cx(*select_all), cy(*select_all), std::chrono::seconds(20)));
  const RgbaImage menu_open = screen_now(rec.screen());
  ASSERT_TRUE(c.click(cx(*select_all), cy(*select_all)));

  // Edit, then Record in its submenu Track Changes.
  ASSERT_TRUE(c.click(cx(*edit), cy(*edit), 1, true));
  std::optional<ElementRect> track, record;
  ASSERT_TRUE(wait_until([&] {
    return (track = find_near(*tree, cx(*edit), cy(*edit), "Track Changes", 0)) && track->top > edit->bottom;
  }));
  rec.x.move(cx(*track), cy(*track));
  ASSERT_TRUE(wait_until([&] {
    return (record = find_near(*tree, cx(*track), cy(*track), "Record", 0)) && record->left >= track->right - 8;
  }));
  ASSERT_TRUE(wait_until([&] { return !same_pixels(screen_now(rec.screen()), no_menu, *record); }));
  // Along the submenu's row first, so the submenu stays open.
  rec.x.move(cx(*record), cy(*track));
  rec.x.move(cx(*record), cy(*record));
  ASSERT_TRUE(rest_looks().wait_for_look_at(cx(*record), cy(*record), std::chrono::seconds(20)));
  const RgbaImage submenu_open = screen_now(rec.screen());
  ASSERT_TRUE(c.click(cx(*record), cy(*record)));

  // The document's context menu, then its item Clear Direct Formatting.
  const int px = window->cx(), py = window->y + window->height / 3;
  ASSERT_TRUE(c.click(px, py, 3));
  std::optional<ElementRect> clear;
  ASSERT_TRUE(wait_until([&] {
    for (int dy = 4; dy < 500 && !clear; dy += 8)
      if (text_at(rec.a11y(), px + 40, py + dy) == "Click on: \"Clear Direct Formatting\"")
        clear = ElementRect{px + 40, py + dy, px + 41, py + dy + 1};
    return clear.has_value();
  }));
  rec.x.move(cx(*clear), cy(*clear));
  ASSERT_TRUE(rest_looks().wait_for_look_at(cx(*clear), cy(*clear), std::chrono::seconds(20)));
  const RgbaImage context_open = screen_now(rec.screen());
  ASSERT_TRUE(c.click(cx(*clear), cy(*clear)));

  Steps steps = rec.stop();
  ASSERT_EQ(steps.size(), 6u) << how(tap);
  EXPECT_EQ(steps[0], (std::pair<std::string, std::string>{"click", "Click on: \"Edit\""})) << how(tap);
  EXPECT_EQ(steps[1], (std::pair<std::string, std::string>{"click", "Click on: \"Select All\""})) << how(tap);
  EXPECT_EQ(steps[2], (std::pair<std::string, std::string>{"click", "Click on: \"Edit\""})) << how(tap);
  EXPECT_EQ(steps[3], (std::pair<std::string, std::string>{"click", "Click on: \"Record\""})) << how(tap);
  EXPECT_EQ(steps[4].first, "right_click");
  EXPECT_EQ(steps[5], (std::pair<std::string, std::string>{"click", "Click on: \"Clear Direct Formatting\""}))
      << how(tap);
  // The menus as they were open under the pointer.
  EXPECT_TRUE(same_pixels(rec.screenshot(1), menu_open, *copy)) << how(tap);
  EXPECT_TRUE(same_pixels(rec.screenshot(3), submenu_open, *record)) << how(tap) << ": the submenu";
  const ElementRect context_area{px + 4, py + 4, px + 120, clear->bottom + 6};
  EXPECT_TRUE(same_pixels(rec.screenshot(5), context_open, context_area)) << how(tap) << ": the context menu";
  EXPECT_EQ(rec.processes(), std::vector<std::string>(6, "soffice.bin")) << how(tap);
}

// A dialog that ends on the click of its button, and a drop-down's open list
// that closes on the choice: each step names and shows what was clicked.
TEST_P(Taps, ADialogButtonThatClosesItAndAnItemOfAnOpenList) {
  const bool tap = GetParam();
  Program form({"zenity", "--forms", "--title=Expense", "--add-combo=Currency", "--combo-values=EUR|USD|GBP"});
  ASSERT_TRUE(form.started());
  LiveRecording rec;
  ASSERT_TRUE(rec.started());
  Clicker c{rec, tap};
  // Read in this process, where elements can be walked.
  auto tree = make_atspi_accessibility();
  std::optional<Rect> window;
  ASSERT_TRUE(wait_until([&] { return (window = window_of_process(form.pid())).has_value(); }));
  std::optional<ElementRect> usd, ok, cancel;
  ASSERT_TRUE(wait_until([&] { return (ok = find_near(*tree, window->cx(), window->cy(), "OK", 30)).has_value(); }));
  ASSERT_TRUE((cancel = find_near(*tree, window->cx(), window->cy(), "Cancel", 30)));
  // The drop-down, found by probing (the toolkit decides the layout).
  std::optional<std::pair<int, int>> on_combo;
  for (int y = window->y + 5; y < window->y + window->height && !on_combo; y += 10)
    for (int x = window->x + 5; x < window->x + window->width && !on_combo; x += 20) {
      bool hit = false;
      (void)rec.a11y().element_at_point(x, y, [&](AutomationElement* e) {
        hit = e && e->control_type().value_or(ControlType::Other) == ControlType::ComboBox;
      });
      if (hit) on_combo = std::make_pair(x, y);
    }
  ASSERT_TRUE(on_combo);
  rec.x.move(on_combo->first, on_combo->second);
  ASSERT_TRUE(rest_looks().wait_for_look_at(on_combo->first, on_combo->second, std::chrono::seconds(20)));
  const RgbaImage list_closed = screen_now(rec.screen());
  ASSERT_TRUE(c.click(on_combo->first, on_combo->second, 1, true));
  std::vector<Rect> lists;
  ASSERT_TRUE(wait_until([&] { return !(lists = unmanaged_windows_of(form.pid())).empty(); }));
  const Rect& l = lists.back();
  // Its lower half, clear of the drop-down itself (whose hover look may
  // still be changing when the button goes down).
  const ElementRect list_area{l.x + 2, l.y + l.height / 2, l.x + l.width - 2, l.y + l.height - 2};
  ASSERT_TRUE(wait_until([&] {
    for (int dy = -80; dy < 120 && !usd; dy += 6)
      if (text_at(rec.a11y(), on_combo->first, on_combo->second + dy) == "Click on: \"USD\"")
        usd = ElementRect{on_combo->first, on_combo->second + dy, on_combo->first + 1, on_combo->second + dy + 1};
    return usd.has_value();
  }));
  ASSERT_TRUE(c.click(cx(*usd), cy(*usd)));
  // OK ends the dialog; the screenshot still shows it.
  rec.x.move(cx(*ok), cy(*ok));
  ASSERT_TRUE(rest_looks().wait_for_look_at(cx(*ok), cy(*ok), std::chrono::seconds(20)));
  const RgbaImage dialog_shown = screen_now(rec.screen());
  ASSERT_TRUE(c.click(cx(*ok), cy(*ok)));
  ASSERT_TRUE(wait_until([&] { return !window_of_process(form.pid()); }));
  Steps steps = rec.stop();
  EXPECT_EQ(steps,
            (Steps{{"click", "Click on: \"Currency\""}, {"click", "Click on: \"USD\""}, {"click", "Click on: \"OK\""}}))
      << how(tap);
  ASSERT_EQ(steps.size(), 3u);
  // The drop-down's step shows it as it was pressed, its list not open yet.
  EXPECT_TRUE(same_pixels(rec.screenshot(0), list_closed, list_area)) << how(tap) << ": the list is open";
  EXPECT_TRUE(same_pixels(rec.screenshot(2), dialog_shown, *cancel)) << how(tap);
  // The dialog the click on OK ended is still the step's window, also when
  // a tap ended it before the hook had seen its press.
  EXPECT_EQ(rec.processes(), std::vector<std::string>(3, "zenity")) << how(tap);
}

// The close button of a dialog's title bar, which the window manager draws:
// the step names what was under the pointer as the button went down, a
// tap as a held click, and shows the dialog it closed.
TEST_P(Taps, TheCloseButtonOfADialogsTitleBar) {
  const bool tap = GetParam();
  Program dialog({"zenity", "--info", "--title=Expense", "--text=Saved"});
  ASSERT_TRUE(dialog.started());
  LiveRecording rec;
  ASSERT_TRUE(rec.started());
  Clicker c{rec, tap};
  std::optional<Rect> client;
  ASSERT_TRUE(wait_until([&] { return (client = window_of_process(dialog.pid())).has_value(); }));
  // The frame around the client: its title bar is the strip above it.
  Rect frame;
  {
    X11Connection x11;
    Display* d = x11.get();
    bool found = false;
    for (const TopLevel& top : top_levels(d)) {
      if (window_pid(d, top.client) != dialog.pid()) continue;
      XWindowAttributes attrs{};
      ASSERT_TRUE(XGetWindowAttributes(d, top.frame, &attrs));
      if (attrs.map_state != IsViewable) continue;
      frame = Rect{attrs.x, attrs.y, attrs.width, attrs.height};
      found = true;
    }
    ASSERT_TRUE(found);
  }
  const int title_height = client->y - frame.y;
  ASSERT_GT(title_height, 8);
  // openbox's close button: the last one at the right of the title bar.
  const int x = frame.x + frame.width - title_height / 2 - 2, y = frame.y + title_height / 2;
  rec.x.move(x, y);
  ASSERT_TRUE(rest_looks().wait_for_look_at(x, y, std::chrono::seconds(20)));
  const RgbaImage shown = screen_now(rec.screen());
  ASSERT_TRUE(c.click(x, y));
  ASSERT_TRUE(wait_until([&] { return !window_of_process(dialog.pid()); })) << "the click did not close the dialog";
  Steps steps = rec.stop();
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].first, "click");
  // The title bar belongs to no accessible element of its own: the
  // dialog's window, named by its title, is what lay under the pointer.
  EXPECT_EQ(steps[0].second, "Click on: \"Expense\"") << how(tap);
  const ElementRect title_bar{frame.x + 2, frame.y + 2, frame.x + frame.width / 2, frame.y + title_height - 2};
  EXPECT_TRUE(same_pixels(rec.screenshot(0), shown, title_bar)) << how(tap);
}

// A point of the rectangle, down its middle, where a click would be
// described so.
std::optional<ElementRect> point_described(Accessibility& a11y, const Rect& r, const std::string& text) {
  for (int y = r.y + 3; y < r.y + r.height; y += 5)
    if (text_at(a11y, r.cx(), y) == text) return ElementRect{r.cx(), y, r.cx() + 1, y + 1};
  return std::nullopt;
}

// gtk4-demo: GTK 4 reports its extents relative to its windows and answers
// the hit test in those, so every element is placed by its X window; its
// popover is an X window of its own whose elements hang under the menu
// button. A tab, the menu button and an item of its popover; the tab's
// screenshot shows the page as it was when the button went down, the
// item's the open popover.
TEST_P(Taps, Gtk4DemoTabMenuButtonPopoverItemAndDialogClose) {
  const bool tap = GetParam();
  Program demo({"gtk4-demo"});
  ASSERT_TRUE(demo.started());
  LiveRecording rec;
  ASSERT_TRUE(rec.started());
  Clicker c{rec, tap};
  auto tree = make_atspi_accessibility();
  std::optional<Rect> window;
  ASSERT_TRUE(wait_until([&] { return (window = window_of_process(demo.pid())).has_value(); }));
  std::optional<ElementRect> source, menu_button;
  ASSERT_TRUE(wait_until([&] {
    return (source = find_near(*tree, window->cx(), window->cy(), "Source", 30)) &&
           (menu_button = find_near(*tree, window->cx(), window->cy(), "Primary menu", 30));
  }));
  ASSERT_TRUE(wait_until([&] { return text_at(rec.a11y(), cx(*source), cy(*source)) == "Click on: \"Source\""; }));
  // The page below the tabs, as it is before the click.
  const ElementRect page{window->x + window->width / 2, cy(*source) + 40, window->x + window->width - 20,
                         cy(*source) + 140};
  rec.x.move(cx(*source), cy(*source));
  ASSERT_TRUE(rest_looks().wait_for_look_at(cx(*source), cy(*source), std::chrono::seconds(20)));
  const RgbaImage info_page = screen_now(rec.screen());
  ASSERT_TRUE(c.click(cx(*source), cy(*source)));
  ASSERT_TRUE(wait_until([&] { return !same_pixels(screen_now(rec.screen()), info_page, page); }))
      << "the tab did not show its page";

  ASSERT_TRUE(c.click(cx(*menu_button), cy(*menu_button)));
  std::vector<Rect> popovers;
  ASSERT_TRUE(wait_until([&] { return !(popovers = unmanaged_windows_of(demo.pid())).empty(); }));
  std::optional<ElementRect> about;
  ASSERT_TRUE(wait_until([&] {
    return (about = point_described(rec.a11y(), popovers.back(), "Click on: \"About GTK Demo\"")).has_value();
  }));
  rec.x.move(cx(*about), cy(*about));
  ASSERT_TRUE(rest_looks().wait_for_look_at(cx(*about), cy(*about), std::chrono::seconds(20)));
  const RgbaImage popover_open = screen_now(rec.screen());
  const Rect& p = popovers.back();
  const ElementRect popover_area{p.x + 2, p.y + 2, p.x + p.width - 2, p.y + p.height - 2};
  ASSERT_TRUE(c.click(cx(*about), cy(*about)));

  // The about dialog's close button, which ends the dialog.
  std::optional<std::pair<Rect, std::string>> dialog;
  ASSERT_TRUE(wait_until([&] {
    for (auto& w : windows_of_process(demo.pid()))
      if (w.second == "About GTK Demo") dialog = w;
    return dialog.has_value();
  }));
  std::optional<ElementRect> close;
  ASSERT_TRUE(wait_until(
      [&] { return (close = find_near(*tree, dialog->first.cx(), dialog->first.cy(), "Close", 30)).has_value(); }));
  ASSERT_TRUE(wait_until([&] { return text_at(rec.a11y(), cx(*close), cy(*close)) == "Click on: \"Close\""; }));
  rec.x.move(cx(*close), cy(*close));
  ASSERT_TRUE(rest_looks().wait_for_look_at(cx(*close), cy(*close), std::chrono::seconds(20)));
  const RgbaImage dialog_open = screen_now(rec.screen());
  const Rect& d = dialog->first;
  // Its body below the header bar, whose close button's look changes as
  // the pointer comes and the button goes down.
  const ElementRect dialog_area{d.x + 10, d.y + 60, d.x + d.width - 10, d.y + d.height - 10};
  ASSERT_TRUE(c.click(cx(*close), cy(*close)));
  ASSERT_TRUE(wait_until([&] {
    for (auto& w : windows_of_process(demo.pid()))
      if (w.second == "About GTK Demo") return false;
    return true;
  })) << "the dialog did not close";

  Steps steps = rec.stop();
  EXPECT_EQ(steps, (Steps{{"click", "Click on: \"Source\""},
                          {"click", "Click on: \"Primary menu\""},
                          {"click", "Click on: \"About GTK Demo\""},
                          {"click", "Click on: \"Close\""}}))
      << how(tap);
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_TRUE(same_pixels(rec.screenshot(0), info_page, page)) << how(tap) << ": the tab's step shows the new page";
  EXPECT_TRUE(same_pixels(rec.screenshot(2), popover_open, popover_area)) << how(tap);
  EXPECT_TRUE(same_pixels(rec.screenshot(3), dialog_open, dialog_area)) << how(tap) << ": the dialog is gone";
  EXPECT_EQ(rec.processes(), std::vector<std::string>(4, "gtk4-demo")) << how(tap);
}

// A page in Chromium, once in an application window (the frameless kind
// that Electron programs show) and once in a browser window: buttons, a
// link, a labelled field and what is typed into it, the text of a check
// box's label (no element of its own in Chromium's tree), a closed drop-down
// (whose list keeps its items where the drop-down is drawn). The browser is started
// while the recording runs, with the desktop's accessibility switched on by
// it, as a person opens it to show how a page is used. The button's click
// changes the page; its screenshot shows the page as it was.
TEST_P(Taps, AChromiumPageInAnAppWindowAndABrowserWindow) {
  const bool tap = GetParam();
  tesmora::test::TempDir dir;
  const auto page = dir.path() / "order.html";
  {
    std::ofstream out(page);
    out << "<!doctype html><html><head><title>Order</title></head><body style='font-size:20px'>"
           "<h1 id='state'>Order open</h1><p><button onclick=\"state.textContent='Order placed'\">Place order</button> "
           "<a href='#details'>More details</a> <button>Cancel order</button></p>"
           "<p><label>Full name <input id='name'></label></p>"
           "<p><input type='checkbox' id='news'> <label for='news'>Send me the newsletter</label></p>"
           "<p><label for='size'>Size</label> <select "
           "id='size'><option>Small</option><option>Large</option></select></p></body></html>";
  }
  LiveRecording rec;
  ASSERT_TRUE(rec.started());
  Clicker c{rec, tap};
  const std::vector<std::string> options = {"--no-first-run", "--no-default-browser-check", "--disable-gpu",
                                            "--no-sandbox", "--user-data-dir=" + (dir.path() / "profile").string()};
  std::vector<std::string> argv = {"chromium"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back("--app=file://" + page.string());
  Program chromium(argv);
  ASSERT_TRUE(chromium.started());
  auto tree = make_atspi_accessibility();
  std::optional<Rect> window;
  ASSERT_TRUE(
      wait_until([&] { return (window = window_of_process(chromium.pid())).has_value(); }, std::chrono::seconds(60)));
  std::optional<ElementRect> place, details, name, heading, news;
  ASSERT_TRUE(wait_until(
      [&] {
        return (place = find_near(*tree, window->cx(), window->cy(), "Place order", 40)) &&
               (details = find_near(*tree, window->cx(), window->cy(), "More details", 40)) &&
               (name = find_near(*tree, window->cx(), window->cy(), "Full name", 40)) &&
               (news = find_near(*tree, window->cx(), window->cy(), "Send me the newsletter", 40)) &&
               (heading = find_near(*tree, window->cx(), window->cy(), "Order open", 40));
      },
      std::chrono::seconds(60)));
  rec.x.move(cx(*place), cy(*place));
  ASSERT_TRUE(rest_looks().wait_for_look_at(cx(*place), cy(*place), std::chrono::seconds(20)));
  const RgbaImage before = screen_now(rec.screen());
  ASSERT_TRUE(c.click(cx(*place), cy(*place)));
  ASSERT_TRUE(wait_until([&] { return !same_pixels(screen_now(rec.screen()), before, *heading); }))
      << "the button did not change the page";
  ASSERT_TRUE(c.click(cx(*details), cy(*details)));
  // The field's own rectangle, right of its label's text.
  ASSERT_TRUE(c.click(name->right - 10, cy(*name)));
  rec.x.type("Ada");
  ASSERT_TRUE(rec.typed("Ada"));
  rec.x.key(XK_Return);
  c.steps += 2;
  ASSERT_TRUE(rec.stored(c.steps));
  // The label's words, right of the check box (20 px letters).
  ASSERT_TRUE(c.click(news->right + 50, cy(*news)));

  // The same page in a browser window of the same program.
  std::vector<std::string> again = {"chromium"};
  again.insert(again.end(), options.begin(), options.end());
  again.push_back("file://" + page.string());
  Program handed_over(again);
  std::optional<std::pair<Rect, std::string>> browser;
  ASSERT_TRUE(wait_until(
      [&] {
        for (auto& w : windows_of_process(chromium.pid()))
          if (w.second.find("Chromium") != std::string::npos) browser = w;
        return browser.has_value();
      },
      std::chrono::seconds(60)));
  std::optional<ElementRect> cancel, size;
  ASSERT_TRUE(wait_until(
      [&] {
        return (cancel = find_near(*tree, browser->first.cx(), browser->first.cy(), "Cancel order", 40)) &&
               // The drop-down's item, drawn nowhere, lies where the drop-down is.
               (size = find_near(*tree, browser->first.cx(), browser->first.cy(), "Small", 40)) &&
               size->right > size->left;
      },
      std::chrono::seconds(60)));
  ASSERT_TRUE(c.click(cx(*cancel), cy(*cancel)));
  ASSERT_TRUE(c.click(cx(*size), cy(*size)));

  Steps steps = rec.stop();
  // The drop-down, never the item of its closed list; by its label where
  // Chromium names it by that (by hand it did, here it gives no name).
  ASSERT_EQ(steps.size(), 8u) << how(tap);
  EXPECT_TRUE(steps[7].second == "Click on the drop-down" || steps[7].second == "Click on: \"Size\"")
      << how(tap) << ": " << steps[7].second;
  steps[7].second = "Click on: \"Size\"";
  EXPECT_EQ(steps, (Steps{{"click", "Click on: \"Place order\""},
                          {"click", "Click on: \"More details\""},
                          {"click", "Click on: \"Full name\""},
                          {"typing", "Type: \"Ada\" in \"Full name\""},
                          {"keypress", "Press: \"Enter\" in \"Full name\""},
                          {"click", "Click on: \"Send me the newsletter\""},
                          {"click", "Click on: \"Cancel order\""},
                          {"click", "Click on: \"Size\""}}))
      << how(tap);
  EXPECT_TRUE(same_pixels(rec.screenshot(0), before, *heading)) << how(tap) << ": the step shows the changed page";
  for (std::size_t i : {0u, 1u, 2u, 4u, 5u, 6u, 7u})
    EXPECT_EQ(rec.processes()[i], "chromium") << how(tap) << " step " << i;
}

// A Qt program (with Qt's accessibility on, as its users who read the
// screen run it): an item of its menu bar's Edit menu, whose items hang
// under the menu bar's item, and an item of its text's context menu, which
// Qt lists nowhere in its tree: the item under the pointer is told as
// focused. The context menu's item is named by itself, not by what lies
// under the menu.
TEST_P(Taps, AQtProgramsMenuBarAndContextMenuItems) {
  const bool tap = GetParam();
  tesmora::test::TempDir dir;
  const auto text = dir.path() / "notes.txt";
  {
    std::ofstream out(text);
    out << "First line of the notes\nSecond line of the notes\n";
  }
  Program featherpad({"env", "QT_ACCESSIBILITY=1", "featherpad", text.string()});
  ASSERT_TRUE(featherpad.started());
  LiveRecording rec;
  ASSERT_TRUE(rec.started());
  Clicker c{rec, tap};
  auto tree = make_atspi_accessibility();
  std::optional<Rect> window;
  ASSERT_TRUE(wait_until([&] { return (window = window_of_process(featherpad.pid())).has_value(); }));
  std::optional<ElementRect> edit, select_all;
  ASSERT_TRUE(
      wait_until([&] { return (edit = find_near(*tree, window->x + 10, window->y + 10, "Edit", 2)).has_value(); },
                 std::chrono::seconds(60)));
  ASSERT_TRUE(wait_until([&] { return text_at(rec.a11y(), cx(*edit), cy(*edit)) == "Click on: \"Edit\""; }));
  ASSERT_TRUE(c.click(cx(*edit), cy(*edit), 1, true));
  // The menu's items have their places once it is shown, below the bar.
  ASSERT_TRUE(wait_until([&] {
    return (select_all = find_near(*tree, cx(*edit), cy(*edit), "Select All", 0)) && select_all->top > edit->bottom;
  }));
  rec.x.move(cx(*select_all), cy(*select_all));
  ASSERT_TRUE(rest_looks().wait_for_look_at(cx(*select_all), cy(*select_all), std::chrono::seconds(20)));
  const RgbaImage menu_open = screen_now(rec.screen());
  const ElementRect menu_area{select_all->left, select_all->top - 60, select_all->right, select_all->bottom};
  ASSERT_TRUE(c.click(cx(*select_all), cy(*select_all)));

  // The context menu of the text, opened in its middle; its items are
  // looked for as a person finds them, the pointer moving down the menu.
  const int tx = window->cx(), ty = window->cy();
  ASSERT_TRUE(c.click(tx, ty, 3));
  std::optional<std::pair<int, int>> on_item;
  for (int dy = 6; dy < 400 && !on_item; dy += 8) {
    rec.x.move(tx + 40, ty + dy);
    ASSERT_TRUE(rest_looks().wait_for_look_at(tx + 40, ty + dy, std::chrono::seconds(20)));
    if (text_at(rec.a11y(), tx + 40, ty + dy) == "Click on: \"Select All\"") on_item = std::make_pair(tx + 40, ty + dy);
  }
  ASSERT_TRUE(on_item) << "no item named Select All down the context menu";
  const RgbaImage context_open = screen_now(rec.screen());
  const ElementRect context_area{tx + 10, ty + 4, tx + 200, on_item->second + 8};
  ASSERT_TRUE(c.click(on_item->first, on_item->second));

  Steps steps = rec.stop();
  ASSERT_EQ(steps.size(), 4u) << how(tap);
  EXPECT_EQ(steps[0], (std::pair<std::string, std::string>{"click", "Click on: \"Edit\""})) << how(tap);
  EXPECT_EQ(steps[1], (std::pair<std::string, std::string>{"click", "Click on: \"Select All\""})) << how(tap);
  EXPECT_EQ(steps[2].first, "right_click");
  EXPECT_EQ(steps[3], (std::pair<std::string, std::string>{"click", "Click on: \"Select All\""})) << how(tap);
  EXPECT_TRUE(same_pixels(rec.screenshot(1), menu_open, menu_area)) << how(tap) << ": the menu is not shown open";
  EXPECT_TRUE(same_pixels(rec.screenshot(3), context_open, context_area)) << how(tap) << ": the context menu";
  EXPECT_EQ(rec.processes(), std::vector<std::string>(4, "featherpad")) << how(tap);
}

// zenity --forms: each field, the first one included, is named by the
// label in front of it when clicked, and what is typed into it too.
TEST_P(Taps, TheFieldsOfAForm) {
  const bool tap = GetParam();
  Program zenity({"zenity", "--forms", "--title=Expense", "--text=New expense", "--add-entry=Amount",
                  "--add-entry=Purpose", "--add-entry=Currency"});
  ASSERT_TRUE(zenity.started());
  LiveRecording rec;
  ASSERT_TRUE(rec.started());
  Clicker c{rec, tap};
  auto tree = make_atspi_accessibility();
  std::optional<Rect> window;
  ASSERT_TRUE(wait_until([&] { return (window = window_of_process(zenity.pid())).has_value(); }));
  std::vector<ElementRect> fields;
  ASSERT_TRUE(wait_until([&] {
    fields.clear();
    for (const char* label : {"Amount", "Purpose", "Currency"})
      if (auto r = find_near(*tree, window->cx(), window->cy(), label, 30)) fields.push_back(*r);
    return fields.size() == 3;
  }));
  for (const ElementRect& label : fields) {
    // The field right of its label.
    const int fx = label.right + 60, fy = cy(label);
    ASSERT_TRUE(c.click(fx, fy));
  }
  Steps steps = rec.stop();
  EXPECT_EQ(steps, (Steps{{"click", "Click on: \"Amount\""},
                          {"click", "Click on: \"Purpose\""},
                          {"click", "Click on: \"Currency\""}}))
      << how(tap);
  EXPECT_EQ(rec.processes(), std::vector<std::string>(steps.size(), "zenity")) << how(tap);
}

INSTANTIATE_TEST_SUITE_P(RealPrograms, Taps, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? std::string("Tapped") : std::string("Held"); });

// A Tk program names no process on its windows and exposes no
// accessibility: its clicks are "Click here:", stored with its program,
// also the held click on a button that keeps it and the tap on one that
// ends it.
TEST_F(UnderAWindowManager, AProgramWhoseWindowsNameNoProcess) {
  tesmora::test::TempDir dir;
  const auto script = dir.path() / "notes.tcl";
  {
    std::ofstream out(script);
    out << "wm title . Notes\nwm geometry . 300x200+200+200\n"
           "button .keep -text Keep\nbutton .done -text Done -command exit\npack .keep .done -fill x\n";
  }
  Program wish({"wish", script.string()});
  ASSERT_TRUE(wish.started());
  LiveRecording rec;
  ASSERT_TRUE(rec.started());
  std::optional<std::pair<Rect, std::string>> window;
  ASSERT_TRUE(wait_until([&] {
    X11Connection x11;
    for (const TopLevel& top : top_levels(x11.get()))
      if (window_title(x11.get(), top.client) == "Notes") {
        XWindowAttributes attrs{};
        auto r = window_rect(x11.get(), top.client);
        if (r && XGetWindowAttributes(x11.get(), top.frame, &attrs) && attrs.map_state == IsViewable)
          window = std::make_pair(Rect{r->x, r->y, r->width, r->height}, "Notes");
      }
    return window.has_value();
  }));
  const Rect& w = window->first;
  // The buttons fill the window's width, one under the other at its top.
  Clicker held{rec, false};
  ASSERT_TRUE(held.click(w.cx(), w.y + 12));
  Clicker tap{rec, true, held.steps};
  ASSERT_TRUE(tap.click(w.cx(), w.y + 44));
  ASSERT_TRUE(wait_until([&] { return kill(wish.pid(), 0) != 0 || waitpid(wish.pid(), nullptr, WNOHANG) > 0; }))
      << "the tap did not end the program";
  Steps steps = rec.stop();
  EXPECT_EQ(steps, (Steps{{"click", "Click here:"}, {"click", "Click here:"}}));
  EXPECT_EQ(rec.processes(), std::vector<std::string>(2, "wish8.6"));
}

// xterm exposes no accessibility: typed text is kept as the text alone, as
// its keys are.
TEST_F(UnderAWindowManager, TypingIntoATerminalWithoutAccessibility) {
  Program xterm({"xterm", "-geometry", "80x24+100+100"});
  ASSERT_TRUE(xterm.started());
  LiveRecording rec;
  ASSERT_TRUE(rec.started());
  std::optional<Rect> window;
  ASSERT_TRUE(wait_until([&] { return (window = window_of_process(xterm.pid())).has_value(); }));
  ASSERT_TRUE(focus_window_of_process(xterm.pid()));
  rec.x.move(window->cx(), window->cy());
  rec.x.type("ls");
  ASSERT_TRUE(rec.typed("ls"));
  rec.x.key(XK_Return);
  ASSERT_TRUE(rec.stored(2));
  Steps steps = rec.stop();
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0], (std::pair<std::string, std::string>{"typing", "Type: \"ls\""}));
  EXPECT_EQ(steps[1].first, "keypress");
  EXPECT_EQ(steps[1].second, "Press: Enter");
}

}  // namespace
}  // namespace tesmora::platform::linux_backend::test
