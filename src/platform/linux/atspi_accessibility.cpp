#include "platform/linux/atspi_accessibility.h"

#include <atspi/atspi.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string_view>
#include <thread>

#include "platform/linux/atspi_element.h"
#include "platform/linux/press_time_windows.h"
#include "platform/linux/x11_headers.h"
#include "platform/linux/x11_windows.h"
#include "util/text.h"

namespace tesmora::platform::linux_backend {
namespace {

// A reference held for a scope.
class Ref {
 public:
  explicit Ref(AtspiAccessible* a = nullptr) : a_(a) {}
  ~Ref() {
    if (a_) g_object_unref(a_);
  }
  Ref(Ref&& o) noexcept : a_(std::exchange(o.a_, nullptr)) {}
  Ref& operator=(Ref&& o) noexcept {
    std::swap(a_, o.a_);
    return *this;
  }
  AtspiAccessible* get() const { return a_; }
  AtspiAccessible* release() { return std::exchange(a_, nullptr); }
  explicit operator bool() const { return a_ != nullptr; }

 private:
  AtspiAccessible* a_;
};

bool has_state(AtspiAccessible* a, AtspiStateType state) {
  AtspiStateSet* set = atspi_accessible_get_state_set(a);
  if (!set) return false;
  bool yes = atspi_state_set_contains(set, state);
  g_object_unref(set);
  return yes;
}

// How one window's elements are read: where their extents lie, and which
// state says that an element is on the screen.
struct Placement {
  Offset offset;
  // GTK 4 sets no SHOWING state below its windows; VISIBLE stands in.
  bool showing_state = true;
};

bool shown(AtspiAccessible* a, const Placement& p) {
  return has_state(a, p.showing_state ? ATSPI_STATE_SHOWING : ATSPI_STATE_VISIBLE);
}

// The extents as the toolkit reports them (its own coordinates).
std::optional<AtspiRect> raw_extents(AtspiAccessible* a) {
  AtspiComponent* component = atspi_accessible_get_component_iface(a);
  if (!component) return std::nullopt;
  AtspiRect* rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr);
  g_object_unref(component);
  if (!rect) return std::nullopt;
  AtspiRect out = *rect;
  g_free(rect);
  return out;
}

bool same_size(AtspiAccessible* a, const std::optional<ScreenRect>& window) {
  auto r = raw_extents(a);
  return r && window && r->width == window->width && r->height == window->height;
}

bool holds_point(AtspiAccessible* a, int x, int y, const Placement& p = {}) {
  auto r = raw_extents(a);
  if (!r || r->width <= 0 || r->height <= 0) return false;
  const int64_t px = int64_t{x} - p.offset.dx, py = int64_t{y} - p.offset.dy;
  return px >= r->x && py >= r->y && px < int64_t{r->x} + r->width && py < int64_t{r->y} + r->height;
}

std::string name_of(AtspiAccessible* a) {
  gchar* name = atspi_accessible_get_name(a, nullptr);
  std::string out = name ? name : "";
  g_free(name);
  return out;
}

std::vector<Ref> children_of(AtspiAccessible* a) {
  std::vector<Ref> out;
  gint count = atspi_accessible_get_child_count(a, nullptr);
  for (gint i = 0; i < count; ++i)
    if (AtspiAccessible* child = atspi_accessible_get_child_at_index(a, i, nullptr)) out.emplace_back(child);
  return out;
}

// The applications that may hold the hinted window: those of its process;
// every one when there is no process to go by (a window without
// _NET_WM_PID, or no X server to ask); none when the process has no
// accessible application.
std::vector<Ref> applications_for(AtspiAccessible* desktop, const WindowHint& hint) {
  std::vector<Ref> apps = children_of(desktop);
  std::vector<Ref> chosen;
  if (hint.pid) {
    for (auto& app : apps)
      if (atspi_accessible_get_process_id(app.get(), nullptr) == static_cast<guint>(*hint.pid))
        chosen.push_back(std::move(app));
    if (!chosen.empty() || hint.known) return chosen;
  }
  return apps;
}

bool is_menu_item_role(AtspiRole role) {
  return role == ATSPI_ROLE_MENU_ITEM || role == ATSPI_ROLE_CHECK_MENU_ITEM || role == ATSPI_ROLE_RADIO_MENU_ITEM ||
         role == ATSPI_ROLE_TEAROFF_MENU_ITEM || role == ATSPI_ROLE_MENU;
}

// Of the showing menu items under `element`, the innermost whose extents
// hold the point: an open menu's items hang under the menu (or menu item)
// that opened it, wherever on the screen they are drawn. Only showing
// elements are entered, within a budget of elements looked at.
Ref showing_menu_item_at(AtspiAccessible* element, int x, int y, int depth, int& budget) {
  if (depth <= 0) return Ref();
  for (auto& child : children_of(element)) {
    if (budget-- <= 0) return Ref();
    if (!has_state(child.get(), ATSPI_STATE_SHOWING)) continue;
    const AtspiRole role = atspi_accessible_get_role(child.get(), nullptr);
    // Long lists and documents hold no menus; their rows would eat the budget.
    if (role == ATSPI_ROLE_TABLE || role == ATSPI_ROLE_TREE_TABLE || role == ATSPI_ROLE_TREE ||
        role == ATSPI_ROLE_LIST_BOX || role == ATSPI_ROLE_TEXT || role == ATSPI_ROLE_DOCUMENT_TEXT ||
        role == ATSPI_ROLE_DOCUMENT_FRAME || role == ATSPI_ROLE_TERMINAL)
      continue;
    if (is_menu_item_role(role)) {
      // A submenu's items before the item that opened it.
      if (Ref inner = showing_menu_item_at(child.get(), x, y, depth - 1, budget)) return inner;
      if (holds_point(child.get(), x, y)) return std::move(child);
      continue;
    }
    if (Ref inner = showing_menu_item_at(child.get(), x, y, depth - 1, budget)) return inner;
  }
  return Ref();
}

// The menu item at the point among the open menus of the applications.
Ref menu_item_at(const std::vector<Ref>& apps, int x, int y) {
  int budget = 4000;
  for (const auto& app : apps)
    for (auto& window : children_of(app.get())) {
      if (!has_state(window.get(), ATSPI_STATE_SHOWING)) continue;
      if (Ref item = showing_menu_item_at(window.get(), x, y, 24, budget)) return item;
    }
  return Ref();
}

// The toolkits whose trees are read in a way of their own.
enum class Toolkit { Gtk4, Chromium, Other };

Toolkit toolkit_of(AtspiAccessible* app) {
  gchar* name = atspi_accessible_get_toolkit_name(app, nullptr);
  Toolkit out = Toolkit::Other;
  if (name && std::string_view(name) == "Chromium") out = Toolkit::Chromium;
  gchar* version =
      name && std::string_view(name) == "GTK" ? atspi_accessible_get_toolkit_version(app, nullptr) : nullptr;
  if (version && std::string_view(version).starts_with("4.")) out = Toolkit::Gtk4;
  g_free(name);
  g_free(version);
  return out;
}

// A menu mapped as a window of the program's own (LibreOffice's popup
// menus): the program's window of the menu's place and size holds its items.
Ref item_in_menu_window(const std::vector<Ref>& apps, const WindowHint& hint, int x, int y) {
  if (!hint.client) return Ref();
  for (const auto& app : apps)
    for (auto& window : children_of(app.get())) {
      auto r = raw_extents(window.get());
      if (!r || r->x != hint.client->x || r->y != hint.client->y || r->width != hint.client->width ||
          r->height != hint.client->height || !has_state(window.get(), ATSPI_STATE_SHOWING))
        continue;
      int budget = 400;
      if (Ref item = showing_menu_item_at(window.get(), x, y, 6, budget)) return item;
    }
  return Ref();
}

bool is_gtk4(AtspiAccessible* app) { return toolkit_of(app) == Toolkit::Gtk4; }

// Chromium (and the programs built on it) registers its windows but builds
// the elements inside them only once an assistive technology is seen at
// work; reading an element's attributes is what it takes as that sign.
// Until then every window's one child is null.
void wake_chromium_window(AtspiAccessible* window) {
  if (GHashTable* attributes = atspi_accessible_get_attributes(window, nullptr)) g_hash_table_unref(attributes);
}

// GTK 4 on X11 does not know where its window is: its extents are relative
// to the drawn window, which lies inside the X window by the shadows the
// toolkit says it draws (none said: as much on each side).
Placement gtk4_placement(AtspiAccessible* window, const WindowHint& hint) {
  Placement p;
  p.showing_state = false;
  auto r = raw_extents(window);
  if (!hint.client || !r) return p;
  const ScreenRect& c = *hint.client;
  const long left = hint.frame_extents ? (*hint.frame_extents)[0] : (c.width - r->width) / 2;
  const long top = hint.frame_extents ? (*hint.frame_extents)[2] : (c.height - r->height) / 2;
  p.offset = Offset{static_cast<int>(c.x + left - r->x), static_cast<int>(c.y + top - r->y)};
  return p;
}

struct PickedWindow {
  Ref window;
  Placement placement;
  explicit operator bool() const { return static_cast<bool>(window); }
};

// Of the applications of the hinted window's process, the showing window
// that best fits: the hinted title first, then the active one, then any that
// passes `fits`. Only the X window on top may answer: when its process has
// no accessible application (xterm, xmessage, ...), or it names no process
// and no window of that title is found, there is no element, rather than a
// window of another program underneath. A window whose extents are its own
// (GTK 4) is placed by the hinted X window, so only the one of that title
// can be.
PickedWindow pick_window(AtspiAccessible* desktop, const WindowHint& hint,
                         const std::function<bool(AtspiAccessible*, const Placement&)>& fits) {
  const bool by_title_only = hint.known && !hint.pid;
  if (by_title_only && hint.title.empty()) return PickedWindow{Ref(), Placement{}};
  std::vector<Ref> apps = applications_for(desktop, hint);
  PickedWindow best;
  int best_score = -1;
  for (auto& app : apps) {
    const Toolkit toolkit = toolkit_of(app.get());
    for (auto& window : children_of(app.get())) {
      const bool titled = !hint.title.empty() && name_of(window.get()) == hint.title;
      if (by_title_only && !titled) continue;
      // GTK 4 marks only its main window SHOWING (a dialog is VISIBLE
      // alone), and places none: only the hinted one can be meant.
      if (toolkit == Toolkit::Gtk4 ? !titled || !has_state(window.get(), ATSPI_STATE_VISIBLE)
                                   : !has_state(window.get(), ATSPI_STATE_SHOWING))
        continue;
      if (toolkit == Toolkit::Chromium) wake_chromium_window(window.get());
      const Placement placement = toolkit == Toolkit::Gtk4 ? gtk4_placement(window.get(), hint) : Placement{};
      if (!fits(window.get(), placement)) continue;
      int score = (titled ? 2 : 0) + (has_state(window.get(), ATSPI_STATE_ACTIVE) ? 1 : 0);
      if (score > best_score) {
        best_score = score;
        best = PickedWindow{std::move(window), placement};
      }
    }
  }
  return best;
}

// A shown descendant, at most `depth` levels down, whose extents hold the
// point; the children are searched before the grandchildren.
Ref shown_descendant_at(AtspiAccessible* element, int x, int y, int depth, const Placement& p,
                        std::chrono::steady_clock::time_point deadline) {
  if (depth <= 0 || std::chrono::steady_clock::now() > deadline) return Ref();
  std::vector<Ref> children = children_of(element);
  if (children.size() > 256) children.resize(256);
  for (auto& child : children)
    if (shown(child.get(), p) && holds_point(child.get(), x, y, p)) return std::move(child);
  for (auto& child : children)
    if (Ref hit = shown_descendant_at(child.get(), x, y, depth - 1, p, deadline)) return hit;
  return Ref();
}

// A closed drop-down's list keeps its items where the drop-down is drawn
// (Chromium's does), so a hit test on the drop-down may answer an item of
// the list, one the user never saw: the drop-down is what was clicked. Up
// from `element` to `top`, a few levels at most.
Ref closed_drop_down_above(Ref element, AtspiAccessible* top) {
  Ref at(static_cast<AtspiAccessible*>(g_object_ref(element.get())));
  for (int level = 0; level < 4 && at && at.get() != top; ++level) {
    Ref parent(atspi_accessible_get_parent(at.get(), nullptr));
    if (!parent || parent.get() == top) break;
    if (atspi_accessible_get_role(parent.get(), nullptr) == ATSPI_ROLE_COMBO_BOX &&
        !has_state(parent.get(), ATSPI_STATE_EXPANDED))
      return parent;
    at = std::move(parent);
  }
  return element;
}

// How long the way down from a window may take: a tree too large to read
// in that time is described by the innermost element reached.
constexpr std::chrono::milliseconds kDescentBudget{800};

// Whether the element's text holds words of its own, not only the objects
// embedded in it (a web page's paragraph lists its controls as such
// characters among its words). Without a text to read: nothing is known.
std::optional<bool> has_words(AtspiAccessible* element) {
  AtspiText* text = atspi_accessible_get_text_iface(element);
  if (!text) return std::nullopt;
  gchar* all = atspi_text_get_text(text, 0, -1, nullptr);
  g_object_unref(text);
  if (!all) return std::nullopt;
  bool words = false;
  for (char32_t c : to_u32(all))
    if (c != U'\uFFFC' && !is_unicode_whitespace(c)) words = true;
  g_free(all);
  return words;
}

bool is_document(AtspiAccessible* a) {
  const AtspiRole role = atspi_accessible_get_role(a, nullptr);
  return role == ATSPI_ROLE_DOCUMENT_WEB || role == ATSPI_ROLE_DOCUMENT_FRAME;
}

// Chromium leaves a label that names a control (a check box's text) out of
// its tree: its words are neither an element nor text of the paragraph
// around it, only the control's name. A click in such a wordless paragraph
// (or document), on the control's row and as far beside the control as its
// name's letters reach (none wider than the row is high), is a click on the
// label: on the control it names. Beyond that reach the point is blank.
Ref control_named_beside(AtspiAccessible* element, int x, int y, const Placement& p) {
  if (!is_document(element) && !name_of(element).empty()) return Ref();
  if (has_words(element).value_or(true)) return Ref();
  std::vector<Ref> children = children_of(element);
  if (children.size() > 64) return Ref();
  const int64_t px = int64_t{x} - p.offset.dx, py = int64_t{y} - p.offset.dy;
  Ref best;
  int64_t best_gap = 0;
  for (auto& child : children) {
    auto r = raw_extents(child.get());
    const std::string name(trim_unicode_whitespace(name_of(child.get())));
    if (!r || r->width <= 0 || r->height <= 0 || name.empty() || !shown(child.get(), p)) continue;
    const int64_t row = std::max<int64_t>(r->height, 16);
    const int64_t middle = int64_t{r->y} + r->height / 2;
    if (py < middle - row || py >= middle + row) continue;
    const int64_t gap = px < r->x ? r->x - px : px - (int64_t{r->x} + r->width);
    if (gap < 0 || gap > row * static_cast<int64_t>(utf8_length(name) + 1)) continue;
    if (!best || gap < best_gap) {
      best = std::move(child);
      best_gap = gap;
    }
  }
  return best;
}

// From the window down to the innermost element at the point. The toolkit's
// own hit test is asked first; where it answers nothing or the element
// itself (GTK 4's for most of a window), or a child whose extents do not hold
// the point (a notebook's page lies outside its tab, which is the page's
// parent in the tree), the search goes on through the children's extents.
Ref descend_to_point(Ref element, int x, int y, const Placement& p) {
  const auto deadline = std::chrono::steady_clock::now() + kDescentBudget;
  const Ref top(element ? static_cast<AtspiAccessible*>(g_object_ref(element.get())) : nullptr);
  for (int depth = 0; depth < 64 && std::chrono::steady_clock::now() <= deadline; ++depth) {
    // A drop-down is what the user clicked; its children are the list it
    // opens under the pointer and its own parts.
    if (atspi_accessible_get_role(element.get(), nullptr) == ATSPI_ROLE_COMBO_BOX) break;
    AtspiComponent* component = atspi_accessible_get_component_iface(element.get());
    if (!component) break;
    AtspiAccessible* child = atspi_component_get_accessible_at_point(component, x - p.offset.dx, y - p.offset.dy,
                                                                     ATSPI_COORD_TYPE_SCREEN, nullptr);
    g_object_unref(component);
    if (child && (child == element.get() || !holds_point(child, x, y, p))) {
      g_object_unref(child);
      child = nullptr;
    }
    if (!child) {
      Ref found = shown_descendant_at(element.get(), x, y, 2, p, deadline);
      if (!found) break;
      element = std::move(found);
      continue;
    }
    element = Ref(child);
  }
  if (!element || element.get() == top.get()) return element;
  if (Ref control = control_named_beside(element.get(), x, y, p)) return control;
  return closed_drop_down_above(std::move(element), top.get());
}

// GTK 4 maps a popover (its menus among them) as an X window of its own,
// and hangs the popover's elements under the widget that opened it: the
// popover's own extents are given where it stands in that widget's window,
// the extents below it relative to the popover's X window. The popover is
// the visible element of the X window's size.
Ref gtk4_popover_of(AtspiAccessible* element, const ScreenRect& popup, int depth, int& budget) {
  if (depth <= 0) return Ref();
  for (auto& child : children_of(element)) {
    if (budget-- <= 0) return Ref();
    if (!has_state(child.get(), ATSPI_STATE_VISIBLE)) continue;
    auto r = raw_extents(child.get());
    if (r && r->width == popup.width && r->height == popup.height) return std::move(child);
    if (Ref inner = gtk4_popover_of(child.get(), popup, depth - 1, budget)) return inner;
  }
  return Ref();
}

// The item under the point of the GTK 4 popover that is the hinted window:
// the innermost menu item on the way down, else the innermost element.
// `last` keeps the popover found last: the looks at a resting pointer ask
// for it again and again, and a search through the window is long.
Ref gtk4_popover_item_at(AtspiAccessible* desktop, const WindowHint& hint, int x, int y, Placement& placement,
                         Ref& last) {
  if (!hint.client || !hint.pid) return Ref();
  auto is_the_popover = [&](AtspiAccessible* p) {
    auto r = raw_extents(p);
    return r && r->width == hint.client->width && r->height == hint.client->height &&
           has_state(p, ATSPI_STATE_VISIBLE) && atspi_accessible_get_process_id(p, nullptr) == *hint.pid;
  };
  Ref popover;
  if (last && is_the_popover(last.get())) popover = Ref(static_cast<AtspiAccessible*>(g_object_ref(last.get())));
  for (auto& app : popover ? std::vector<Ref>() : applications_for(desktop, hint)) {
    if (!is_gtk4(app.get())) continue;
    for (auto& window : children_of(app.get())) {
      if (!has_state(window.get(), ATSPI_STATE_VISIBLE)) continue;
      int budget = 4000;
      if ((popover = gtk4_popover_of(window.get(), *hint.client, 40, budget))) break;
    }
    if (popover) break;
  }
  if (!popover) return Ref();
  last = Ref(static_cast<AtspiAccessible*>(g_object_ref(popover.get())));
  auto r = raw_extents(popover.get());
  if (!r) return Ref();
  placement.showing_state = false;
  placement.offset = Offset{hint.client->x - r->x, hint.client->y - r->y};
  const auto deadline = std::chrono::steady_clock::now() + kDescentBudget;
  Ref item;
  for (Ref at = std::move(popover);;) {
    Ref next = shown_descendant_at(at.get(), x, y, 2, placement, deadline);
    if (!next) return item ? std::move(item) : std::move(at);
    if (is_menu_item_role(atspi_accessible_get_role(next.get(), nullptr)))
      item = Ref(static_cast<AtspiAccessible*>(g_object_ref(next.get())));
    at = std::move(next);
  }
}

// Some toolkits (Qt) list a context menu nowhere in their trees; the item
// the pointer is over is told as focused. Of that item's menu, if it is
// still on the screen at the point, the item at the point.
Ref item_of_focused_menu_at(AtspiAccessible* focused_item, int x, int y) {
  if (!focused_item) return Ref();
  Ref menu(atspi_accessible_get_parent(focused_item, nullptr));
  if (!menu || !has_state(menu.get(), ATSPI_STATE_SHOWING) || !holds_point(menu.get(), x, y)) return Ref();
  int budget = 400;
  if (Ref item = showing_menu_item_at(menu.get(), x, y, 2, budget)) return item;
  return Ref();
}

Ref focused_by_collection(AtspiAccessible* window) {
  AtspiCollection* collection = atspi_accessible_get_collection_iface(window);
  if (!collection) return Ref();
  AtspiStateSet* states = atspi_state_set_new(nullptr);
  atspi_state_set_add(states, ATSPI_STATE_FOCUSED);
  AtspiMatchRule* rule =
      atspi_match_rule_new(states, ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, nullptr,
                           ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, FALSE);
  GArray* matches =
      atspi_collection_get_matches(collection, rule, ATSPI_Collection_SORT_ORDER_CANONICAL, 1, TRUE, nullptr);
  Ref found;
  if (matches) {
    if (matches->len > 0) found = Ref(g_array_index(matches, AtspiAccessible*, 0));
    for (guint i = 1; i < matches->len; ++i) g_object_unref(g_array_index(matches, AtspiAccessible*, i));
    g_array_free(matches, TRUE);
  }
  g_object_unref(rule);
  g_object_unref(states);
  g_object_unref(collection);
  return found;
}

// Where the toolkit offers no collection: a bounded walk of what is showing.
Ref focused_by_walk(AtspiAccessible* element, int& budget, const Placement& p) {
  if (budget-- <= 0) return Ref();
  if (has_state(element, ATSPI_STATE_FOCUSED)) return Ref(static_cast<AtspiAccessible*>(g_object_ref(element)));
  for (auto& child : children_of(element)) {
    if (!shown(child.get(), p)) continue;
    if (Ref hit = focused_by_walk(child.get(), budget, p)) return hit;
  }
  return Ref();
}

WindowHint hint_of(Display* d, const std::optional<TopLevel>& top) {
  WindowHint hint;
  hint.known = true;
  if (!top) return hint;
  hint.pid = window_pid(d, top->client);
  hint.title = window_title(d, top->client);
  hint.menu = is_menu_window(d, *top);
  hint.client = window_rect(d, top->client);
  hint.frame_extents = frame_extents(d, top->client);
  return hint;
}

class AtspiAccessibility final : public AtspiTree {
 public:
  explicit AtspiAccessibility(std::chrono::milliseconds timeout) : timeout_(timeout) {
    thread_ = std::thread([this] { loop(); });
  }

  ~AtspiAccessibility() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  Status element_at_point(int32_t x, int32_t y, const Visitor& visit) override {
    return run(
        [&]() -> Status { return at_point(x, y, display() ? window_hint_at(display(), x, y) : WindowHint{}, visit); });
  }

  Status element_at_point_in(int32_t x, int32_t y, const WindowHint& hint, const Visitor& visit) override {
    return run([&]() -> Status { return at_point(x, y, hint, visit); });
  }

  Status focused_element(const Visitor& visit) override {
    return run(
        [&]() -> Status { return focused_in(display() ? focused_window_hint(display()) : WindowHint{}, visit); });
  }

  Status focused_element_in(const WindowHint& hint, const Visitor& visit) override {
    return run([&]() -> Status { return focused_in(hint, visit); });
  }

 private:
  Status at_point(int32_t x, int32_t y, const WindowHint& hint, const Visitor& visit) {
    AtspiAccessible* desktop = TRY(reach_desktop());
    // A menu's window is not among the program's windows: its items are
    // looked for among the program's open menus, as they are when no window
    // of the program holds the point.
    Ref found;
    Placement placement;
    if (hint.menu || hint.title.empty()) found = gtk4_popover_item_at(desktop, hint, x, y, placement, last_popover_);
    if (!found && hint.menu && (hint.pid || !hint.known)) {
      const std::vector<Ref> apps = applications_for(desktop, hint);
      found = item_in_menu_window(apps, hint, x, y);
      if (!found) found = menu_item_at(apps, x, y);
    }
    if (!found && hint.menu) {
      // Held here: a signal dispatched during a call below may replace it.
      Ref focused(focused_menu_item_ ? static_cast<AtspiAccessible*>(g_object_ref(focused_menu_item_.get())) : nullptr);
      found = item_of_focused_menu_at(focused.get(), x, y);
    }
    if (!found) {
      // Under a menu's window lies another window of the program: only a
      // window of the menu's own size is the menu.
      PickedWindow window = pick_window(desktop, hint, [&](AtspiAccessible* w, const Placement& p) {
        return holds_point(w, x, y, p) && (!hint.menu || same_size(w, hint.client));
      });
      if (window) {
        placement = window.placement;
        found = descend_to_point(std::move(window.window), x, y, placement);
      } else if (!hint.menu && hint.pid) {
        found = menu_item_at(applications_for(desktop, hint), x, y);
      }
    }
    if (!found) {
      visit(nullptr);
      return {};
    }
    AtspiElement element(found.release(), placement.offset);
    visit(&element);
    return {};
  }

  Status focused_in(const WindowHint& hint, const Visitor& visit) {
    AtspiAccessible* desktop = TRY(reach_desktop());
    PickedWindow window = pick_window(desktop, hint, [](AtspiAccessible*, const Placement&) { return true; });
    Ref focused = window ? focused_by_collection(window.window.get()) : Ref();
    if (window && !focused) {
      int budget = 2000;
      focused = focused_by_walk(window.window.get(), budget, window.placement);
    }
    if (!focused) {
      visit(nullptr);
      return {};
    }
    AtspiElement element(focused.release(), window.placement.offset);
    visit(&element);
    return {};
  }

  // Runs the job on the accessibility thread and waits for it.
  Status run(std::function<Status()> job) {
    std::packaged_task<Status()> task(std::move(job));
    auto answer = task.get_future();
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(task));
    }
    wake_.notify_all();
    return answer.get();
  }

  void loop() {
    context_ = g_main_context_new();
    g_main_context_push_thread_default(context_);
    // atspi_init answers 0 (started) or 1 (already running); any other value,
    // e.g. 2 when the accessibility bus cannot be reached, is a failure, and
    // then no libatspi call may follow: they abort inside libdbus.
    const int started = atspi_init();
    initialised_ = (started == 0 || started == 1) && atspi_get_a11y_bus() != nullptr;
    if (initialised_) {
      // Our own main context, so that nothing of libatspi runs on the
      // program's main loop, and short time-outs for every call.
      atspi_set_main_context(context_);
      atspi_set_timeout(static_cast<gint>(timeout_.count()), static_cast<gint>(timeout_.count() * 4));
      listener_ = atspi_event_listener_new(&AtspiAccessibility::on_focus, this, nullptr);
      if (listener_) atspi_event_listener_register(listener_, "object:state-changed:focused", nullptr);
    }
    for (;;) {
      std::packaged_task<Status()> task;
      {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, std::chrono::milliseconds(200), [&] { return stopping_ || !queue_.empty(); });
        if (stopping_ && queue_.empty()) break;
        if (!queue_.empty()) {
          task = std::move(queue_.front());
          queue_.pop_front();
        }
      }
      // Signals that arrived meanwhile (changes of the trees) first.
      while (g_main_context_iteration(context_, FALSE)) {
      }
      if (task.valid()) task();
    }
    if (listener_) {
      atspi_event_listener_deregister(listener_, "object:state-changed:focused", nullptr);
      g_object_unref(listener_);
    }
    focused_menu_item_ = Ref();
    last_popover_ = Ref();
    if (desktop_) g_object_unref(desktop_);
    x11_.reset();
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }

  // On the accessibility thread, as the signals are dispatched.
  static void on_focus(AtspiEvent* event, void* self) {
    if (!event || !event->source || event->detail1 != 1) return;
    if (!is_menu_item_role(atspi_accessible_get_role(event->source, nullptr))) return;
    static_cast<AtspiAccessibility*>(self)->focused_menu_item_ =
        Ref(static_cast<AtspiAccessible*>(g_object_ref(event->source)));
  }

  Result<AtspiAccessible*> reach_desktop() {
    if (!initialised_) return err("the accessibility bus cannot be reached");
    if (!desktop_) desktop_ = atspi_get_desktop(0);
    GError* error = nullptr;
    atspi_accessible_get_child_count(desktop_, &error);
    if (error) {
      std::string message = error->message ? error->message : "accessibility registry unavailable";
      g_error_free(error);
      return err(message);
    }
    // Cached values may be stale; each query reads the tree afresh.
    atspi_accessible_clear_cache(desktop_);
    return desktop_;
  }

  Display* display() {
    if (!x11_) x11_ = std::make_unique<X11Connection>();
    return *x11_ ? x11_->get() : nullptr;
  }

  const std::chrono::milliseconds timeout_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<Status()>> queue_;
  bool stopping_ = false;
  std::thread thread_;
  // The accessibility thread's own.
  GMainContext* context_ = nullptr;
  bool initialised_ = false;
  AtspiAccessible* desktop_ = nullptr;
  AtspiEventListener* listener_ = nullptr;
  // The menu item last told as focused (the one under the pointer).
  Ref focused_menu_item_;
  Ref last_popover_;
  std::unique_ptr<X11Connection> x11_;
};

}  // namespace

WindowHint window_hint_at(Display* display, int x, int y) {
  if (auto at_press = press_time_windows().top_level_at_press(display, x, y)) return hint_of(display, *at_press);
  return hint_of(display, top_level_at(display, x, y));
}

WindowHint window_hint_now(Display* display, int x, int y) { return hint_of(display, top_level_at(display, x, y)); }

WindowHint focused_window_hint(Display* display) { return hint_of(display, focused_top_level(display)); }

std::shared_ptr<AtspiTree> make_atspi_tree(std::chrono::milliseconds call_timeout) {
  return std::make_shared<AtspiAccessibility>(call_timeout);
}

std::shared_ptr<Accessibility> make_atspi_accessibility(std::chrono::milliseconds call_timeout) {
  return make_atspi_tree(call_timeout);
}

}  // namespace tesmora::platform::linux_backend
