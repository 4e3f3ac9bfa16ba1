/*
 * Prepares a desktop session with GTK animations off and answers native file dialogs with real key
 * presses. The settings go into the session's own configuration folder, so the session must be
 * made before the program that will run in it.
 */
#include "e2e/shell/native_dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "e2e/shell/gtk_dialog_driver.h"
#include "e2e/shell/process.h"

namespace tesmora::e2e {

std::shared_ptr<DesktopSession> still_session() {
  auto session = std::make_shared<DesktopSession>();
  std::filesystem::create_directories(session->config_home() / "gtk-3.0");
  std::ofstream(session->config_home() / "gtk-3.0" / "settings.ini") << "[Settings]\ngtk-enable-animations=false\n";
  return session;
}

void answer_dialog(PageDriver& page, const std::string& title, const std::string& path, bool location_field) {
  GtkDialogDriver dialogs(page.session().display());
  std::optional<unsigned long> window;
  ASSERT_TRUE(eventually([&] { return (window = dialogs.shown_window(title)).has_value(); }))
      << "no dialog titled " << title;
  // Keys go to the focused window, so typing waits until the dialog has the keyboard.
  ASSERT_TRUE(eventually([&] { return dialogs.focus(*window); }));
  // Home puts the cursor before the suggested name: typing "/tmp/" ahead of "guide.md" gives
  // "/tmp/guide.md".
  if (!location_field) dialogs.press("Home");
  dialogs.type(path);
  // A folder typed into the location field is first opened (its name may
  // be completed), then chosen: Return again until the dialog answers.
  bool closed = false;
  // Each Return gets five seconds to close the dialog before the next is pressed.
  for (int press = 0; press < 3 && !closed; ++press) {
    dialogs.press("Return");
    closed = eventually([&] { return !dialogs.shown_window(title).has_value(); }, std::chrono::seconds(5));
  }
  EXPECT_TRUE(closed) << title << " stayed open";
}

}  // namespace tesmora::e2e
