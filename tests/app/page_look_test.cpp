/*
 * Tests the look of the window outside the page: theme, background colours and the shell's own
 * texts, chosen from the stored theme and language. The choice is tested by itself through
 * `page_look`, then as read from the database by `page_look_at_start`, and last as a message to
 * the shell when a setting changes. The two long texts serve as the sign of which language was
 * picked.
 */
#include "app/page_look.h"

#include <gtest/gtest.h>

#include "db/pool_open.h"
#include "db/settings.h"
#include "platform/testing/fake_folders.h"
#include "support/core_harness.h"
#include "support/temp_dir.h"

namespace tesmora::app {
namespace {

using platform::PageTheme;

// `{reason}` is expected as it stands: choosing the language does not fill in the placeholder.
const std::string kEnglishGaveUp =
    "Tesmora's window stopped twice within a minute ({reason}). Your guides are saved; start Tesmora again.";
const std::string kDutchGaveUp =
    "Het venster van Tesmora is binnen een minuut twee keer gestopt ({reason}). Je guides zijn opgeslagen; start "
    "Tesmora opnieuw.";

TEST(PageLook, FollowsTheStoredThemeAndLanguage) {
  struct Case {
    const char* theme;
    const char* locale;
    PageTheme shown;
    bool dutch;
  };
  // Blanks around a value are ignored but its case is not: ` dark ` is dark, while `Dark` follows
  // the desktop. Theme and language fall back separately, to the desktop's theme and to English.
  for (const Case& c : std::vector<Case>{
           {"light", "en", PageTheme::Light, false},
           {"dark", "nl", PageTheme::Dark, true},
           {"system", "nl", PageTheme::FollowDesktop, true},
           {"", "", PageTheme::FollowDesktop, false},
           {" dark ", " nl ", PageTheme::Dark, true},
           // Values the page does not draw in: it falls back to its own copy.
           {"Dark", "NL", PageTheme::FollowDesktop, false},
           {"sepia", "fr", PageTheme::FollowDesktop, false},
       }) {
    SCOPED_TRACE(std::string(c.theme) + " / " + c.locale);
    const platform::PageLook look = page_look(c.theme, c.locale);
    EXPECT_EQ(look.theme, c.shown);
    EXPECT_EQ(look.texts.pages_gave_up, c.dutch ? kDutchGaveUp : kEnglishGaveUp);
    EXPECT_EQ(look.texts.close, c.dutch ? "_Sluiten" : "_Close");
    EXPECT_EQ(look.texts.reason_crashed, c.dutch ? "het webproces is vastgelopen" : "its web process crashed");
    EXPECT_EQ(look.texts.save, c.dutch ? "Op_slaan" : "_Save");
    EXPECT_EQ(look.texts.setup_failed, c.dutch ? "Tesmora kon niet starten: {error}" : "Failed to setup app: {error}");
    // The page's backgrounds: white in the light theme, neutral 950 in the dark.
    EXPECT_EQ(look.light, (platform::Rgb{255, 255, 255}));
    EXPECT_EQ(look.dark, (platform::Rgb{3, 24, 40}));
  }
}

TEST(PageLook, IsReadFromTheDatabaseBeforeStartUpAndIsTheDefaultWithoutOne) {
  test::TempDir dir;
  platform::testing::FakeFolders folders(dir.path());
  // The folder is still empty, so there is no database to read and the defaults must come back
  // without an error.
  const platform::PageLook none = page_look_at_start(folders);
  EXPECT_EQ(none.theme, PageTheme::FollowDesktop);
  EXPECT_EQ(none.texts.pages_gave_up, kEnglishGaveUp);

  test::CoreHarness core;
  ASSERT_TRUE(core.start().ok());
  ASSERT_TRUE(core.call("set_setting", {{"key", "app_theme"}, {"value", "dark"}}).ok());
  ASSERT_TRUE(core.call("set_setting", {{"key", "app_locale"}, {"value", "nl"}}).ok());
  // Read through the same folders the core uses, so it finds the database the two settings were
  // just written to.
  const platform::PageLook stored = page_look_at_start(*core.folders);
  EXPECT_EQ(stored.theme, PageTheme::Dark);
  EXPECT_EQ(stored.texts.pages_gave_up, kDutchGaveUp);
}

TEST(PageLook, TheShellIsToldWhenTheThemeOrTheLanguageIsSet) {
  // One core serves all the cases, so each builds on the settings before it. Setting the language
  // to `nl` still reports the light theme from the first case, and `system`, sent as `desktop`,
  // still comes with the Dutch text.
  test::CoreHarness core;
  ASSERT_TRUE(core.start().ok());
  struct Case {
    const char* key;
    const char* value;
    bool told;
    const char* theme;
    // Null where no message is expected; the loop moves on before it would be dereferenced.
    const std::string* gave_up;
  };
  for (const Case& c : std::vector<Case>{
           {"app_theme", "light", true, "light", &kEnglishGaveUp},
           {"app_locale", "nl", true, "light", &kDutchGaveUp},
           {"reminder_stale_days", "30", false, "", nullptr},
           {"app_theme", "system", true, "desktop", &kDutchGaveUp},
           {"app_locale", "en", true, "desktop", &kEnglishGaveUp},
       }) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.value);
    // Counted anew for each case, as the list of requests keeps growing. The exact difference
    // catches a message sent twice as well as one left out.
    const size_t before = core.shell_requests().size();
    ASSERT_TRUE(core.call("set_setting", {{"key", c.key}, {"value", c.value}}).ok());
    const auto requests = core.shell_requests();
    ASSERT_EQ(requests.size(), before + (c.told ? 1 : 0));
    if (!c.told) continue;
    EXPECT_EQ(requests.back(), (platform::Json{{"request", "page_look"}, {"theme", c.theme}, {"gave_up", *c.gave_up}}));
  }
}

}  // namespace
}  // namespace tesmora::app
