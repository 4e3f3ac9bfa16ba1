// A guide of a thousand steps in the real window, typed into as a person
// types: through the X server's keyboard and mouse, the title retyped, Enter,
// at once a click into a step's heading and more letters. Every letter lands
// in the field it was typed into, whether the page keeps up or not.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "e2e/shell/gtk_dialog_driver.h"
#include "e2e/shell/guide_seed.h"
#include "e2e/shell/page_driver.h"
#include "e2e/shell/page_ui.h"
#include "e2e/shell/seeded_page.h"
#include "e2e/shell/x11_windows.h"

namespace tesmora::e2e {
namespace {

const std::string kGuideId = "00000000-0000-4000-8000-000000000057";
constexpr size_t kSteps = 1000;
constexpr std::chrono::milliseconds kPace{30};

struct Burst {
  const char* name;
  // Work the page does on each key before it handles it, in ms: a page that
  // falls behind the typing, so that the click overtakes keys typed before it.
  int held_up_ms;
  std::string title;        // 40 letters
  size_t step;              // the step clicked, counted from 1
  std::string instruction;  // 10 letters
};

const std::vector<Burst> kBursts = {
    {"as the page runs", 0, "walk over real programs and back again x", 1, "sign in no"},
    {"with every key held up", 80, "edited at a quick pace by one user today", 2, "open forms"},
};

// The screen point in the middle of the element the script expression names.
std::optional<std::pair<int, int>> screen_point(PageUi& ui, X11Desktop& desktop, unsigned long window,
                                                const std::string& element) {
  const auto where = desktop.geometry(window);
  const Json at =
      ui.value("(() => { const r = " + element +
               ".getBoundingClientRect(); return [r.x + Math.min(40, r.width / 2), r.y + r.height / 2]; })()");
  if (!where || !at.is_array() || at.size() != 2) return std::nullopt;
  return std::make_pair(where->x + static_cast<int>(at[0].get<double>()),
                        where->y + static_cast<int>(at[1].get<double>()));
}

std::string card_heading(size_t step) {
  return "document.querySelector('main [data-window-key=\"" + seeded_step_id(kGuideId, step) + "\"] article h3')";
}

bool open_long_guide(PageUi& ui) {
  // The only guide in the list, whatever its title is now.
  return ui.click("document.querySelector('main tbody tr td:nth-child(2) span')") &&
         ui.wait_for("!!document.querySelector('main h1')");
}

TEST(LongGuide, LettersTypedAndClickedQuicklyStayInTheirFields) {
  PageDriver page(TESMORA_PATH);
  PageUi ui(page.driver());
  std::vector<SeededStep> steps;
  for (size_t i = 0; i < kSteps; ++i) steps.push_back({"Step " + std::to_string(i + 1), 960, 600});
  seed_guide(storage_of(page), kGuideId, "Walk", steps);
  reload_with_guide(page, "Walk");
  ASSERT_TRUE(open_long_guide(ui)) << ui.failure();

  X11Desktop desktop(page.session().display());
  const auto shown = desktop.shown_windows("Tesmora");
  ASSERT_EQ(shown.size(), 1u);
  const unsigned long window = shown.front().id;
  GtkDialogDriver hands(page.session().display());
  ASSERT_TRUE(hands.focus(window));

  std::vector<std::string> edited(kSteps);
  for (const Burst& burst : kBursts) {
    SCOPED_TRACE(burst.name);
    // The step's card in the middle of the column, where the user clicks it.
    ASSERT_TRUE(ui.wait_for(card_heading(burst.step) + " !== null"));
    page.eval("return " + card_heading(burst.step) + ".scrollIntoView({ block: 'center' }), null;");
    ASSERT_TRUE(ui.wait_for("(() => { const h = " + card_heading(burst.step) +
                            ".getBoundingClientRect(), c = document.querySelector('[data-testid=step-cards]')"
                            ".getBoundingClientRect(); return h.top >= c.top && h.bottom <= c.bottom; })()"));
    ASSERT_TRUE(ui.click("document.querySelector('main h1')")) << ui.failure();
    ASSERT_TRUE(ui.wait_for("document.activeElement?.tagName === 'INPUT'"));
    const auto target = screen_point(ui, desktop, window, card_heading(burst.step));
    ASSERT_TRUE(target);
    page.eval("window.__heldUp = (event) => { const until = performance.now() + " + std::to_string(burst.held_up_ms) +
              "; while (performance.now() < until) {} };"
              "window.addEventListener('keydown', window.__heldUp, true); return null;");

    // A quick person's pace, as long from the Enter to the click and from the
    // click to the first letter as between two keys: the X server stamps its
    // events to the millisecond, and a key stamped with the press's own
    // millisecond has no order the page could know.
    hands.type(burst.title, kPace);
    hands.press("Return", false, kPace);
    hands.click(target->first, target->second, kPace);
    hands.type(burst.instruction, kPace);

    ASSERT_TRUE(ui.wait_for("document.querySelector('main h1')?.innerText === " + js(burst.title) +
                            " && document.activeElement?.value === " + js(burst.instruction)))
        << ui.value("[document.querySelector('main h1')?.innerText, document.activeElement?.value]").dump();
    page.eval("window.removeEventListener('keydown', window.__heldUp, true); return null;");
    hands.press("Return");
    ASSERT_TRUE(ui.wait_for(card_heading(burst.step) + "?.innerText === " + js(burst.instruction)));
    edited[burst.step - 1] = burst.instruction;
    ASSERT_TRUE(eventually([&] {
      const StoredGuide stored = read_guide(storage_of(page), kGuideId);
      return stored.title == burst.title && stored.edited == edited;
    })) << read_guide(storage_of(page), kGuideId).title;

    // Closed and opened again, the guide shows what was typed.
    ASSERT_TRUE(ui.click("named('button', 'Back to My Guides')")) << ui.failure();
    ASSERT_TRUE(open_long_guide(ui)) << ui.failure();
    EXPECT_TRUE(ui.shows("main h1", burst.title));
    EXPECT_TRUE(ui.wait_for(card_heading(burst.step) + "?.innerText === " + js(burst.instruction)));
  }
}

// The window closed while a field is open: what the field holds is stored
// before the program ends (a field stores its text on Enter or when it is
// left, and closing the window does neither).
TEST(ClosingTheWindow, StoresWhatAnOpenFieldHolds) {
  struct Field {
    const char* name;
    std::string opener;  // what the user clicks to open the field
    std::string typed;
    // What the library holds after the close.
    std::string title;
    std::vector<std::string> edited;
  };
  const std::vector<Field> fields = {
      {"the guide's title",
       "document.querySelector('main h1')",
       "Closing with the title open",
       "Closing with the title open",
       {"", "", ""}},
      {"a step's title", card_heading(2), "closed while typed", "Walk", {"", "closed while typed", ""}},
  };
  for (const Field& field : fields) {
    SCOPED_TRACE(field.name);
    PageDriver page(TESMORA_PATH);
    PageUi ui(page.driver());
    seed_guide(storage_of(page), kGuideId, "Walk", {{"Step 1", 960, 600}, {"Step 2", 960, 600}, {"Step 3", 960, 600}});
    reload_with_guide(page, "Walk");
    ASSERT_TRUE(open_long_guide(ui)) << ui.failure();
    X11Desktop desktop(page.session().display());
    const auto shown = desktop.shown_windows("Tesmora");
    ASSERT_EQ(shown.size(), 1u);
    GtkDialogDriver hands(page.session().display());
    ASSERT_TRUE(hands.focus(shown.front().id));

    ASSERT_TRUE(ui.wait_for(card_heading(2) + " !== null"));
    ASSERT_TRUE(ui.click(field.opener)) << ui.failure();
    ASSERT_TRUE(ui.wait_for("document.activeElement?.tagName === 'INPUT'"));
    hands.press("a", true);
    hands.type(field.typed, std::chrono::milliseconds(20));
    ASSERT_TRUE(ui.wait_for("document.activeElement?.value === " + js(field.typed)));

    desktop.request_close(shown.front().id);
    ASSERT_TRUE(eventually([&] { return has_ended(shown.front().pid); })) << page.errors();
    const StoredGuide stored = read_guide(storage_of(page), kGuideId);
    EXPECT_EQ(stored.title, field.title);
    EXPECT_EQ(stored.edited, field.edited);
  }
}

}  // namespace
}  // namespace tesmora::e2e
