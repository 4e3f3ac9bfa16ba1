// The page in the program's own window: it starts into the dashboard frame,
// and the language chosen in Settings turns every text and is still the
// language after the program is started again with the same folders.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "e2e/shell/page_driver.h"
#include "e2e/shell/page_ui.h"

namespace tesmora::e2e {
namespace {

constexpr const char* kSidebar = "document.querySelector('aside')";
constexpr const char* kHeader = "document.querySelector('header')";

struct Language {
  const char* code;
  const char* option;
  const char* my_guides;
  const char* settings;
  const char* general;
  // Texts of the other language that must have gone.
  std::vector<std::string> absent;
};

const Language kDutch{"nl",          "Nederlands",
                      "Mijn Guides", "Instellingen",
                      "Algemeen",    {"My Guides", "Settings", "Language", "Theme", "System Default", "General"}};
const Language kEnglish{"en",        "English",
                        "My Guides", "Settings",
                        "General",   {"Mijn Guides", "Instellingen", "Taal", "Thema", "Systeemstandaard", "Algemeen"}};

// The settings screen in `language`, as the page and the core keep it.
void expect_settings_in(PageDriver& page, PageUi& ui, const Language& language) {
  ASSERT_TRUE(ui.wait_for("document.documentElement.lang === " + js(language.code)));
  ASSERT_TRUE(ui.element("named('h1', " + js(language.settings) + ")") != "");
  EXPECT_TRUE(ui.element(std::string("button(") + js(language.my_guides) + ", " + kSidebar + ")") != "");
  EXPECT_TRUE(ui.element(std::string("button(") + js(language.general) + ")") != "");
  std::string texts = ui.value("document.getElementById('root').innerText").get<std::string>();
  for (const auto& other : language.absent) EXPECT_EQ(texts.find(other), std::string::npos) << other;
  EXPECT_EQ(ui.value("localStorage.getItem('tesmora-locale')"), language.code);
  EXPECT_TRUE(eventually([&] { return page.call("get_setting", {{"key", "app_locale"}}).value == language.code; }));
}

void choose_language(PageUi& ui, const Language& language) {
  ASSERT_TRUE(ui.click("[...document.querySelectorAll('#settings-language option')].find((o) => o.textContent === " +
                       js(language.option) + ")"))
      << ui.failure();
}

TEST(PageStartup, StartsIntoTheDashboardFrameAndKeepsTheChosenLanguageAcrossStarts) {
  auto page = std::make_unique<PageDriver>(TESMORA_PATH);
  PageUi ui(page->driver());
  ASSERT_TRUE(ui.wait_for("document.querySelector('main')?.dataset.screen === 'dashboard'"));
  EXPECT_EQ(ui.value("document.documentElement.lang"), "en");
  EXPECT_EQ(ui.value(std::string("button('My Guides', ") + kHeader + ")?.getAttribute('aria-current')"), "page");
  EXPECT_NE(ui.element("having('button', 'Open notifications', 'prefix')"), "");
  EXPECT_TRUE(ui.shows("No guides yet."));
  // The frame fills the window and does not scroll.
  EXPECT_EQ(ui.value("document.scrollingElement.scrollHeight <= window.innerHeight"), true);
  EXPECT_EQ(ui.value(std::string(kHeader) + ".getBoundingClientRect().height"), 64);

  ASSERT_TRUE(ui.click(std::string("button('Settings', ") + kSidebar + ")")) << ui.failure();
  ASSERT_NE(ui.element("field('Language')"), "");
  choose_language(ui, kDutch);
  expect_settings_in(*page, ui, kDutch);
  EXPECT_TRUE(ui.shows("Starten bij aanmelden"));

  // Started again with the same folders: Dutch from the first drawing on.
  auto session = page->shared_session();
  ASSERT_TRUE(page->quit());
  page = std::make_unique<PageDriver>(TESMORA_PATH, session);
  PageUi again(page->driver());
  expect_settings_in(*page, again, kDutch);

  choose_language(again, kEnglish);
  expect_settings_in(*page, again, kEnglish);
  ASSERT_TRUE(page->quit());
  page = std::make_unique<PageDriver>(TESMORA_PATH, session);
  PageUi third(page->driver());
  expect_settings_in(*page, third, kEnglish);
  ASSERT_TRUE(third.click(std::string("button('My Guides', ") + kSidebar + ")")) << third.failure();
  EXPECT_TRUE(third.wait_for("document.querySelector('main')?.dataset.screen === 'dashboard'"));
}

}  // namespace
}  // namespace tesmora::e2e
