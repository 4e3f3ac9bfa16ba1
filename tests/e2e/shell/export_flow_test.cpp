// The guide export in the real window: the export dialog, the native GTK
// save dialog driven by keyboard, the progress overlay, and the written file
// opened and read back; and a new export preset made in Settings.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <regex>

#include "e2e/shell/gtk_dialog_driver.h"
#include "e2e/shell/guide_seed.h"
#include "e2e/shell/native_dialogs.h"
#include "e2e/shell/page_driver.h"
#include "e2e/shell/page_ui.h"
#include "e2e/shell/seeded_page.h"

namespace tesmora::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kExportedGuideId = "00000000-0000-4000-8000-000000000014";

TEST(ExportFlow, HtmlExportWritesTheChosenFileThroughTheSaveDialog) {
  PageDriver page(TESMORA_PATH);
  PageUi ui(page.driver());
  const std::string title = "Q3 Expenses";
  const std::vector<SeededStep> steps = {
      {"Open the expense report", 320, 200},
      {"Type <total> & press Enter", 0, 0},
      {"Click Submit", 300, 280},
  };
  seed_guide(storage_of(page), kExportedGuideId, title, steps);
  reload_with_guide(page, title);

  ASSERT_TRUE(ui.click("having('main tbody tr td', " + js(title) + ", 'contains')")) << ui.failure();
  ASSERT_TRUE(ui.shows("main h1", title));
  ASSERT_TRUE(ui.click("having('main button', 'Export')")) << ui.failure();

  // "Export Guide" with the four formats and the preset drop-down at "Default".
  ASSERT_TRUE(ui.shows("#export-modal-title", "Export Guide"));
  EXPECT_EQ(ui.texts("[role=dialog] [data-format] > span:last-child > span:first-child"),
            (std::vector<std::string>{"PDF", "Markdown", "HTML", "Word (DOCX)"}));
  EXPECT_TRUE(
      page.wait_until("const s = document.getElementById('export-modal-preset');"
                      "return !!s && s.selectedOptions[0]?.textContent === 'Default';"));
  ASSERT_TRUE(ui.click("document.querySelector('[data-format=html]')")) << ui.failure();

  // The native save dialog, found by its title; no window manager hands it
  // the focus on bare Xvfb.
  GtkDialogDriver dialogs(page.session().display());
  std::optional<unsigned long> save;
  ASSERT_TRUE(eventually([&] { return (save = dialogs.shown_window("Export to HTML")).has_value(); }))
      << "no save dialog titled \"Export to HTML\"";
  ASSERT_TRUE(eventually([&] { return dialogs.focus(*save); }));
  // The name field holds the suggested "<title>.html": put the home folder
  // in front of it, so the file lands there under the suggested name.
  dialogs.press("Home");
  dialogs.type(page.session().home().string() + "/");
  dialogs.press("Return");
  EXPECT_TRUE(eventually([&] { return !dialogs.shown_window("Export to HTML").has_value(); }));

  ASSERT_TRUE(ui.shows("[data-testid=export-progress] h2", "Export Complete!"));
  EXPECT_TRUE(ui.shows("[data-testid=export-progress] p", "Your guide is ready for use"));
  EXPECT_EQ(ui.texts("[data-testid=export-progress] button"), (std::vector<std::string>{"Open Folder", "Close"}));
  EXPECT_EQ(page.eval("return document.querySelector('[data-testid=export-progress]').dataset.state;"), "complete");
  ASSERT_TRUE(ui.click("having('[data-testid=export-progress] button', 'Close')")) << ui.failure();
  EXPECT_TRUE(page.wait_until("return document.querySelector('[data-testid=export-progress]') === null;"));

  // The written file is a real HTML document of this guide.
  const fs::path file = page.session().home() / (title + ".html");
  ASSERT_TRUE(fs::is_regular_file(file)) << file;
  const std::string html = read_all(file);
  EXPECT_EQ(html.rfind("<!DOCTYPE html>\n<html lang=\"en\">", 0), 0u) << html.substr(0, 200);
  EXPECT_NE(html.find("<title>" + title + " - Tesmora</title>"), std::string::npos);
  EXPECT_NE(html.find("<h1>" + title + "</h1>"), std::string::npos);
  EXPECT_NE(html.find(">Open the expense report</h2>"), std::string::npos);
  EXPECT_NE(html.find(">Type &lt;total&gt; &amp; press Enter</h2>"), std::string::npos);
  EXPECT_NE(html.find(">Click Submit</h2>"), std::string::npos);
  EXPECT_EQ(html.find("<total>"), std::string::npos);
  EXPECT_LT(html.find("Open the expense report"), html.find("Click Submit"));

  // Every embedded image is a PNG; the preset's header and footer strips
  // come with the steps' screenshots.
  const std::regex embedded(
      "<img src=\"data:image/png;base64,([A-Za-z0-9+/=]+)\"( class=\"step-image\" alt=\"Step (\\d+)\")?");
  std::vector<std::pair<std::string, RgbaImage>> step_images;
  int strips = 0;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), embedded); it != std::sregex_iterator(); ++it) {
    auto bytes = base64_decode((*it)[1].str());
    ASSERT_TRUE(bytes.has_value());
    auto image = decode_png(*bytes);
    ASSERT_TRUE(image.has_value()) << "an embedded image is not a PNG";
    if ((*it)[2].matched) {
      step_images.emplace_back((*it)[3].str(), std::move(*image));
    } else {
      ++strips;
    }
  }
  EXPECT_EQ(strips, 2);
  // One screenshot per step that has one, in step order, each drawn into
  // the page's 507 x 281 frame at twice its size: its middle shows the
  // seeded screenshot (blue 120), not an empty white frame.
  ASSERT_EQ(step_images.size(), 2u);
  const std::vector<std::string> numbers = {"1", "3"};
  for (size_t i = 0; i < numbers.size(); ++i) {
    const RgbaImage& image = step_images[i].second;
    EXPECT_EQ(step_images[i].first, numbers[i]);
    EXPECT_EQ(image.width, 1014u);
    EXPECT_EQ(image.height, 562u);
    if (image.width == 0 || image.height == 0) continue;
    const auto middle = image.at(image.width / 2, image.height / 2);
    EXPECT_NEAR(middle.b, 120, 4) << "step " << numbers[i];
    EXPECT_EQ(middle.a, 255) << "step " << numbers[i];
    EXPECT_LT(middle.r, 250) << "step " << numbers[i];
  }
}

// The first save of a kind of file starts in the user's documents folder (the
// desktop's own, named in user-dirs.dirs), later ones where that kind was
// last saved; accepting the suggested name saves it there.
TEST(ExportFlow, ASaveDialogStartsInTheDocumentsFolderThenWhereItsKindWasLastSaved) {
  auto session = still_session();
  const fs::path documents = session->home() / "Documenten";
  const fs::path elsewhere = session->home() / "Uitvoer";
  fs::create_directories(documents);
  fs::create_directories(elsewhere);
  std::ofstream(session->config_home() / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Documenten\"\n";
  PageDriver page(TESMORA_PATH, session);
  PageUi ui(page.driver());
  const std::string title = "Month end";
  seed_guide(storage_of(page), kExportedGuideId, title, {{"Open the ledger", 320, 200}});
  reload_with_guide(page, title);
  ASSERT_TRUE(ui.click("having('main tbody tr td', " + js(title) + ", 'contains')")) << ui.failure();
  ASSERT_TRUE(ui.shows("main h1", title));

  struct Save {
    const char* format;
    const char* dialog;
    // Typed in front of the suggested name; empty: the name accepted as it is.
    std::string folder_typed;
    fs::path written;
  };
  const std::vector<Save> saves = {
      {"html", "Export to HTML", "", documents / (title + ".html")},
      {"html", "Export to HTML", elsewhere.string() + "/", elsewhere / (title + ".html")},
      {"markdown", "Export to MARKDOWN", "", documents / (title + ".md")},
      {"html", "Export to HTML", "", elsewhere / (title + ".html")},
  };
  GtkDialogDriver dialogs(page.session().display());
  for (const Save& save : saves) {
    SCOPED_TRACE(std::string(save.format) + " to " + save.written.string());
    // Written anew each time, never over a file already there.
    fs::remove(save.written);
    ASSERT_TRUE(ui.click("having('main button', 'Export')")) << ui.failure();
    ASSERT_TRUE(ui.click("document.querySelector('[data-format=" + std::string(save.format) + "]')")) << ui.failure();
    std::optional<unsigned long> window;
    ASSERT_TRUE(eventually([&] { return (window = dialogs.shown_window(save.dialog)).has_value(); }));
    ASSERT_TRUE(eventually([&] { return dialogs.focus(*window); }));
    if (!save.folder_typed.empty()) {
      dialogs.press("Home");
      dialogs.type(save.folder_typed);
    }
    dialogs.press("Return");
    ASSERT_TRUE(eventually([&] { return !dialogs.shown_window(save.dialog).has_value(); }));
    ASSERT_TRUE(ui.click("having('[data-testid=export-progress] button', 'Close')")) << ui.failure();
    EXPECT_TRUE(fs::is_regular_file(save.written));
  }
  // Nothing landed in the program's working folder or the home folder.
  EXPECT_FALSE(fs::exists(session->home() / (title + ".html")));
  EXPECT_FALSE(fs::exists(fs::current_path() / (title + ".html")));
}

TEST(ExportFlow, ANewPresetBecomesTheActiveOne) {
  PageDriver page(TESMORA_PATH);
  PageUi ui(page.driver());
  ASSERT_TRUE(ui.click("having('aside button', 'Settings')")) << ui.failure();
  ASSERT_TRUE(ui.click("having('main nav button', 'Export Settings')")) << ui.failure();
  ASSERT_TRUE(ui.shows("[data-testid=preset-card] [data-testid=preset-name]", "Default"));
  ASSERT_TRUE(ui.click("having('main button', 'Create new preset')")) << ui.failure();
  ASSERT_TRUE(ui.shows("[role=dialog] h2", "New export preset"));
  ASSERT_TRUE(ui.click("having('[role=dialog] button', 'Save preset')")) << ui.failure();
  EXPECT_TRUE(
      page.wait_until("return ![...document.querySelectorAll('[role=dialog] h2')]"
                      ".some((h) => h.textContent.trim() === 'New export preset');"));

  // Only "New preset" is marked active, with its badge.
  EXPECT_TRUE(page.wait_until(R"(
    const active = [...document.querySelectorAll('[data-testid=preset-card]')]
      .filter((card) => card.querySelector('[aria-pressed=true]'));
    return active.length === 1 &&
      active[0].querySelector('[data-testid=preset-name]').textContent === 'New preset' &&
      [...active[0].querySelectorAll('span')].some((s) => s.textContent === 'Active');
  )"));
  EXPECT_EQ(ui.texts("[data-testid=preset-card] [data-testid=preset-name]"),
            (std::vector<std::string>{"Default", "New preset"}));
}

}  // namespace
}  // namespace tesmora::e2e
