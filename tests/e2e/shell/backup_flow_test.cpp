// Backups in the program's window: a backup by hand into a folder chosen in
// the native dialogs, a guide deleted and brought back by restoring that
// archive (the program starts again on the restored files), a guide pack
// added back as an imported copy, the automatic-backup toast and the
// stale-guide scan on demand.

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>

#include "e2e/shell/guide_seed.h"
#include "e2e/shell/native_dialogs.h"
#include "e2e/shell/page_driver.h"
#include "e2e/shell/page_ui.h"
#include "e2e/shell/process.h"
#include "e2e/shell/seeded_page.h"
#include "e2e/shell/x11_windows.h"

namespace tesmora::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kBackedUpGuideId = "00000000-0000-4000-8000-000000000031";
const std::string kBackedUpTitle = "Quarterly report";

void open_backup_tab(PageUi& ui) {
  ASSERT_TRUE(ui.click("having('aside button', 'Settings')")) << ui.failure();
  ASSERT_TRUE(ui.click("having('main nav button', 'Back-up Settings')")) << ui.failure();
  ASSERT_TRUE(ui.shows("#settings-panel-title", "Back-up Settings"));
}

TEST(BackupFlow, BacksUpByHandAndRestoresADeletedGuide) {
  auto page = std::make_unique<PageDriver>(TESMORA_PATH, still_session());
  PageUi ui(page->driver());
  seed_guide(storage_of(*page), kBackedUpGuideId, kBackedUpTitle,
             {{"Open the report", 320, 200}, {"Click Export", 300, 280}});
  reload_with_guide(*page, kBackedUpTitle);
  const fs::path folder = page->session().home() / "Backups";
  fs::create_directories(folder);

  open_backup_tab(ui);
  ASSERT_TRUE(ui.click("button('Choose folder')")) << ui.failure();
  answer_dialog(*page, "Select Folder", folder.string(), true);
  ASSERT_TRUE(ui.shows("[data-testid=backup-folder]", folder.string()));

  ASSERT_TRUE(ui.click("button('Export backup')")) << ui.failure();
  answer_dialog(*page, "Save Tesmora backup", folder.string() + "/", false);
  ASSERT_TRUE(ui.shows("[data-testid=export-progress] h2", "Back-up complete!"));
  EXPECT_TRUE(ui.shows("[data-testid=export-progress] p", "Your backup file is ready"));
  std::optional<fs::path> archive;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind("Tesmora_backup_", 0) == 0 && entry.path().extension() == ".zip")
      archive = entry.path();
  }
  ASSERT_TRUE(archive.has_value()) << "no backup file in " << folder;
  EXPECT_GT(fs::file_size(*archive), 1000u);
  ASSERT_TRUE(ui.click("having('[data-testid=export-progress] button', 'Close')")) << ui.failure();
  EXPECT_FALSE(ui.value("reads('[data-testid=last-backup]', 'No backup recorded yet.')").get<bool>());

  auto deleted = page->call("delete_project", {{"id", kBackedUpGuideId}, {"libraryId", "local"}});
  ASSERT_TRUE(deleted.resolved) << deleted.error_message;

  ASSERT_TRUE(ui.click("button('Import backup')")) << ui.failure();
  answer_dialog(*page, "Open File", archive->string(), true);
  ASSERT_TRUE(ui.shows("[data-testid=archive-summary] p:nth-child(2)", "Full backup"));
  EXPECT_TRUE(
      ui.shows("All guides and settings on this device will be replaced. Anything created or changed since the backup "
               "was made will be lost."));

  // The program starts again in the same process on the restored files.
  X11Desktop desktop(page->session().display());
  const auto before = desktop.shown_windows("Tesmora");
  ASSERT_EQ(before.size(), 1u);
  const pid_t program = before[0].pid;
  ASSERT_TRUE(ui.click("button('Restore & restart app')")) << ui.failure();
  // The page the driver held goes with the old window.
  ASSERT_TRUE(eventually([&] {
    try {
      return page->eval("return document.title;").is_null();
    } catch (...) {
      return true;
    }
  })) << "the window did not close after the restore";
  ASSERT_TRUE(eventually([&] {
    const auto now = desktop.shown_windows("Tesmora");
    return now.size() == 1 && now[0].pid == program;
  })) << "the program did not show its window again";
  // The restarted program no longer speaks to the driver: end it and look
  // at the library in a new start on the same folders.
  ::kill(program, SIGTERM);
  ASSERT_TRUE(eventually([&] { return has_ended(program); }));
  auto session = page->shared_session();
  page->quit();
  page = std::make_unique<PageDriver>(TESMORA_PATH, session);
  PageUi again(page->driver());
  // It reopens on the settings, where it was left.
  ASSERT_TRUE(again.click("having('aside button', 'My Guides')")) << again.failure();
  EXPECT_TRUE(again.wait_for("having('main tbody tr td', " + js(kBackedUpTitle) + ", 'contains') !== null"))
      << "the restored guide is not on the dashboard";
  auto steps = page->call("get_steps", {{"projectId", kBackedUpGuideId}, {"libraryId", "local"}});
  ASSERT_TRUE(steps.resolved) << steps.error_message;
  EXPECT_EQ(steps.value.size(), 2u);
}

TEST(BackupFlow, AGuidePackComesBackAsAnImportedCopyAndTheNoticesShow) {
  auto page = std::make_unique<PageDriver>(TESMORA_PATH, still_session());
  PageUi ui(page->driver());
  seed_guide(storage_of(*page), kBackedUpGuideId, kBackedUpTitle, {{"Open the report", 320, 200}});
  reload_with_guide(*page, kBackedUpTitle);
  const fs::path home = page->session().home();

  open_backup_tab(ui);
  // The packs section is below the fold of the settings panel.
  ui.value("(button('Export Guide pack…').scrollIntoView({block: 'center'}), true)");
  ASSERT_TRUE(ui.click("button('Export Guide pack…')")) << ui.failure();
  ASSERT_TRUE(ui.click("having('[role=dialog] li label', " + js(kBackedUpTitle) + ", 'prefix')")) << ui.failure();
  ASSERT_TRUE(ui.click("button('Export 1 guide…')")) << ui.failure();
  answer_dialog(*page, "Save Guide pack", home.string() + "/", false);
  ASSERT_TRUE(ui.shows("[data-testid=export-progress] h2", "Back-up complete!"));
  const fs::path pack = home / "Tesmora_guide_pack_1_guide.zip";
  ASSERT_TRUE(fs::is_regular_file(pack)) << pack;
  ASSERT_TRUE(ui.click("having('[data-testid=export-progress] button', 'Close')")) << ui.failure();

  ASSERT_TRUE(ui.click("button('Import backup')")) << ui.failure();
  answer_dialog(*page, "Open File", pack.string(), true);
  ASSERT_TRUE(ui.shows("[data-testid=archive-summary] p:nth-child(2)", "Guide pack"));
  ASSERT_TRUE(ui.click("button('Add 1 guide')")) << ui.failure();
  ASSERT_TRUE(ui.shows("[data-testid=export-progress] h2", "Guides imported"));
  ASSERT_TRUE(ui.click("having('[data-testid=export-progress] button', 'Close')")) << ui.failure();
  ASSERT_TRUE(ui.click("having('aside button', 'My Guides')")) << ui.failure();
  ASSERT_TRUE(
      ui.wait_for("having('main tbody tr td', " + js(kBackedUpTitle + " (imported)") + ", 'contains') !== null"));
  // The copy has its own screenshot file.
  auto guides = page->call("get_projects", {{"libraryId", "local"}});
  ASSERT_TRUE(guides.resolved);
  std::string copy;
  for (const auto& guide : guides.value) {
    if (guide["title"] == kBackedUpTitle + " (imported)") copy = guide["id"];
  }
  ASSERT_FALSE(copy.empty());
  auto steps = page->call("get_steps", {{"projectId", copy}, {"libraryId", "local"}});
  ASSERT_TRUE(steps.resolved && steps.value.size() == 1u) << steps.error_message;
  const std::string image = steps.value[0]["image_path"];
  EXPECT_TRUE(fs::is_regular_file(storage_of(*page) / image)) << image;
  EXPECT_EQ(image.find(kBackedUpGuideId), std::string::npos) << image;

  // The core's automatic-backup event, as the bridge delivers it: the toast
  // and a notification in the bell.
  page->eval(R"(document.dispatchEvent(new CustomEvent('tesmora-bridge:event', {detail: JSON.stringify({
      event: 'idle_backup_complete', payload: {zip_path: '/home/ann/Backups/Tesmora_backup_ann.zip', lastSuccessUnixSecs: 1767225600}})}));)");
  ASSERT_TRUE(ui.shows("[data-testid=idle-backup-toast] p", "Automatic backup complete"));
  EXPECT_TRUE(ui.shows("[data-testid=idle-backup-toast] p", "Tesmora_backup_ann.zip"));
  // The seeded guide was last edited in 2024: the reminder at start-up
  // listed it already.
  EXPECT_TRUE(ui.shows("[data-testid=notification-badge]", "2"));

  // Check now reports the scan of this library: the seeded guide is stale,
  // its imported copy was made today.
  ASSERT_TRUE(ui.click("having('aside button', 'Settings')")) << ui.failure();
  ASSERT_TRUE(ui.click("having('main nav button', 'Notification Settings')")) << ui.failure();
  ASSERT_TRUE(ui.click("button('Check now')")) << ui.failure();
  EXPECT_TRUE(ui.shows("1 stale guide was added to notifications."));
  EXPECT_TRUE(ui.shows("[data-testid=notification-badge]", "3"));
}

}  // namespace
}  // namespace tesmora::e2e
