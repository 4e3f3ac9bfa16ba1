// The main road through the user's own guides in the program's window:
// an empty library, a new guide, its first recorded step, information and
// plain steps inserted between, reordering that survives a reload, and a
// confirmed delete that renumbers the rest.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/shell/page_driver.h"
#include "e2e/shell/page_ui.h"

namespace tesmora::e2e {
namespace {

// This and the next three are script expressions, not function bodies, so they can be read through
// ui.value or built into a longer condition.
constexpr const char* kCardHeadings = "[...document.querySelectorAll('main article h3')].map((h) => h.innerText)";
constexpr const char* kCardBadges =
    "[...document.querySelectorAll('main article [data-testid=\"step-badge\"]')].map((b) => b.innerText)";
// Each row's lines are trimmed and the empty ones dropped, so a row reads "2\nNew step" however
// the layout breaks it up.
constexpr const char* kStepRows =
    "[...named('section', 'Steps').querySelectorAll('li')]"
    ".map((li) => li.innerText.split('\\n').map((line) => line.trim()).filter(Boolean).join('\\n'))";
// The waits below call includes on this array, so one status region must hold exactly the expected
// sentence, not merely contain it.
constexpr const char* kAnnounced = "[...document.querySelectorAll('[role=\"status\"]')].map((s) => s.innerText)";

// The handle is found by its label and not by its place, so the same expression still finds the
// step after it has moved.
std::string step_handle(const std::string& text) {
  // Quoted twice: the inner js makes the quoted value the CSS selector needs, the outer one makes
  // that a script string to join to the selector.
  return "named('section', 'Steps').querySelector('[aria-roledescription=\"movable step\"][aria-label=' + " +
         js(js(text)) + " + ']')";
}

using Texts = std::vector<std::string>;

// Script arrays compare by identity, so both sides are compared as JSON text. The condition holds
// only when number, order and wording of the headings all match.
std::string cards_are(const Texts& headings) {
  return "JSON.stringify(" + std::string(kCardHeadings) + ") === " + js(Json(headings).dump());
}

// The stored steps of the one guide, in their order.
Texts stored_instructions(PageDriver& page, const std::string& guide) {
  // The script runs in whichever window the driver is on at that moment, the capture window
  // included.
  auto steps = page.call("get_steps", {{"projectId", guide}, {"libraryId", "local"}});
  // A refused call becomes a single text beginning with "failed: ", so an EXPECT_EQ against the
  // wanted steps prints the reason.
  if (!steps.resolved) return {"failed: " + steps.error_message};
  Texts texts;
  for (const auto& step : steps.value) {
    const Json& edited = step["instruction_edited"];
    const Json& raw = step["instruction_raw"];
    // An edited instruction wins unless it is missing or empty; then the raw one counts, and ""
    // stands for a step with neither. An edited "" over a raw "Click" gives "Click".
    if (edited.is_string() && !edited.get<std::string>().empty())
      texts.push_back(edited);
    else
      texts.push_back(raw.is_string() ? raw.get<std::string>() : "");
  }
  return texts;
}

// One long scenario in which each stage builds on the one before: ASSERT guards what later stages
// need, EXPECT only what they can do without. The library starts empty because a PageDriver made
// without a session gets a new one.
TEST(GuidesFlow, CreatesAGuideAndEditsItsStepsThroughThePage) {
  PageDriver page(TESMORA_PATH);
  PageUi ui(page.driver());
  // Taken while this is the only window: it later tells the capture window apart and leads the
  // driver back.
  const std::string main_window = page.driver().window_handle();

  ASSERT_TRUE(ui.shows("No guides yet. Click \"New Guide\" to start!"));
  EXPECT_TRUE(ui.shows("Select a guide to edit or create a new one."));

  ASSERT_TRUE(ui.click("button('New Guide')")) << ui.failure();
  ASSERT_NE(ui.element("dialog('Create New Guide')"), "");
  EXPECT_EQ(ui.value("field('Title', dialog('Create New Guide')).placeholder"), "e.g., Onboarding New Users");
  // The Enter at the end of the typed text submits the dialog, so no button is clicked.
  ASSERT_TRUE(ui.type("field('Title', dialog('Create New Guide'))", std::string("Expense claims") + kEnter))
      << ui.failure();
  ASSERT_NE(ui.element("named('h1', 'Expense claims')"), "");
  EXPECT_EQ(ui.value("document.querySelector('main').dataset.screen"), "guide");
  EXPECT_TRUE(ui.shows("No steps recorded yet."));
  ASSERT_NE(ui.element("button('Start Capture')"), "");

  auto guides = page.call("get_projects", {{"libraryId", "local"}});
  ASSERT_TRUE(guides.resolved) << guides.error_message;
  // Exactly one guide must exist, both to prove that one was created and because the next lines
  // read entry 0.
  ASSERT_EQ(guides.value.size(), 1u);
  EXPECT_EQ(guides.value[0]["title"], "Expense claims");
  const std::string guide = guides.value[0]["id"];

  // The first step comes from a recording, as a user's would.
  ASSERT_TRUE(ui.click("button('Start Capture')")) << ui.failure();
  ASSERT_TRUE(eventually([&] { return page.driver().window_handles().size() == 2; }));
  // The order of the handles is not relied on: the capture window is the one that is not the main
  // window.
  for (const auto& handle : page.driver().window_handles()) {
    if (handle != main_window) page.driver().switch_to_window(handle);
  }
  PageUi widget(page.driver());
  ASSERT_TRUE(widget.click("button('Manual Capture')")) << widget.failure();
  // Stop is clicked only once the captured step is stored, so ending the recording cannot come
  // before it.
  ASSERT_TRUE(eventually([&] { return stored_instructions(page, guide).size() == 1; }));
  ASSERT_TRUE(widget.click_closing_window("button('Stop')")) << widget.failure();
  // The driver still points at the closed window, so it must be switched back before the page is
  // asked anything more.
  ASSERT_TRUE(eventually([&] { return page.driver().window_handles().size() == 1; }));
  page.driver().switch_to_window(main_window);
  // The program words the recorded step itself, so its text is read from the library and serves as
  // the expected first heading from here on.
  const std::string recorded = stored_instructions(page, guide).at(0);
  ASSERT_TRUE(ui.wait_for(cards_are({recorded})));

  // Insert "New information" after the step, then "New step" after that.
  ASSERT_TRUE(ui.click("[...document.querySelectorAll('main button[aria-label=\"Insert Step\"]')][1]")) << ui.failure();
  ASSERT_TRUE(ui.click("button('Information')")) << ui.failure();
  ASSERT_TRUE(ui.wait_for(cards_are({recorded, "New information"})));
  // Button 0 stands before the first card and button n after card n. Index 1 was therefore the
  // place after the recorded step, and with two cards index 2 is the place after "New
  // information".
  ASSERT_TRUE(ui.click("[...document.querySelectorAll('main button[aria-label=\"Insert Step\"]')][2]")) << ui.failure();
  ASSERT_TRUE(ui.click("button('Step')")) << ui.failure();
  ASSERT_TRUE(ui.wait_for(cards_are({recorded, "New information", "New step"})));
  // An information step has an empty badge and uses up no number, so the plain step after it is 2
  // although it is the third card. The step list marks it "i" instead.
  EXPECT_EQ(ui.value(kCardBadges), Json(Texts{"1", "", "2"}));
  EXPECT_EQ(ui.value(kStepRows), Json(Texts{"1\n" + recorded, "i\nNew information", "2\nNew step"}));
  EXPECT_EQ(stored_instructions(page, guide), Texts({recorded, "New information", "New step"}));

  // Pick "New step" up with Space, move it up one place, drop it; the list
  // takes each key once it has announced the step's place.
  ASSERT_TRUE(ui.type(step_handle("New step"), kSpace)) << ui.failure();
  ASSERT_TRUE(ui.wait_for(std::string(kAnnounced) + ".includes('The step is now at position 3.')"));
  // Each key looks the handle up anew, so an element drawn again during the move does no harm.
  ASSERT_TRUE(ui.type(step_handle("New step"), kArrowUp)) << ui.failure();
  ASSERT_TRUE(ui.wait_for(std::string(kAnnounced) + ".includes('The step is now at position 2.')"));
  ASSERT_TRUE(ui.type(step_handle("New step"), kSpace)) << ui.failure();
  ASSERT_TRUE(ui.wait_for(cards_are({recorded, "New step", "New information"})));
  // Numbers follow the order: "New step" keeps 2 because the information step that was before it
  // had none.
  EXPECT_EQ(ui.value(kCardBadges), Json(Texts{"1", "2", ""}));
  // The reload below shows whatever order is stored, so the test goes on only once the library
  // holds the new one.
  ASSERT_TRUE(eventually([&] {
    return stored_instructions(page, guide) == Texts({recorded, "New step", "New information"});
  }));

  // After a reload the guide opens again with the new order.
  page.driver().refresh();
  ASSERT_TRUE(ui.wait_for("!!document.querySelector('main')"));
  // The page may come back on the guide itself or on another screen; in the second case the guide
  // is opened from the list by its exact title.
  if (ui.value("document.querySelector('main').dataset.screen") != "guide") {
    ASSERT_TRUE(ui.click(
        "[...document.querySelectorAll('main tbody tr td span')].find((t) => t.innerText === 'Expense claims')"))
        << ui.failure();
  }
  ASSERT_TRUE(ui.wait_for(cards_are({recorded, "New step", "New information"})));

  // Deleting the recorded step asks first; "New step" becomes step 1.
  const std::string first_card = "document.querySelectorAll('main article')[0]";
  ASSERT_TRUE(ui.hover(first_card)) << ui.failure();
  // The search is limited to the first card, so the button of another card cannot be taken.
  ASSERT_TRUE(ui.click("button('Delete step', " + first_card + ")")) << ui.failure();
  ASSERT_NE(ui.element("dialog('Delete Step')"), "");
  EXPECT_TRUE(ui.shows("Are you sure you want to delete this step?"));
  // Looked up inside the dialog, which keeps it apart from the card's own "Delete step" button.
  ASSERT_TRUE(ui.click("button('Delete', dialog('Delete Step'))")) << ui.failure();
  ASSERT_TRUE(ui.wait_for(cards_are({"New step", "New information"})));
  EXPECT_EQ(ui.value(kCardBadges), Json(Texts{"1", ""}));
  EXPECT_EQ(ui.value(kStepRows), Json(Texts{"1\nNew step", "i\nNew information"}));
  EXPECT_TRUE(eventually([&] { return stored_instructions(page, guide) == Texts({"New step", "New information"}); }));
}

}  // namespace
}  // namespace tesmora::e2e
