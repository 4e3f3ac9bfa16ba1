// An update in the program's window: the program runs from an installation
// made by `cmake --install`; a release manifest at 9.9.9, its package and
// its signature are served over https from this machine. The release is
// offered in the corner prompt, the notification list and the sidebar;
// "Install now" shows the download's progress, installs the package over
// the installation and the program starts again in it.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>

#include "e2e/shell/page_driver.h"
#include "e2e/shell/page_ui.h"
#include "e2e/shell/process.h"
#include "e2e/shell/seeded_page.h"
#include "e2e/shell/x11_windows.h"
#include "support/loopback_http_server.h"
#include "support/temp_dir.h"
#include "support/update_package.h"
#include "util/base64.h"

namespace tesmora::e2e {
namespace {

namespace fs = std::filesystem;

// Each text the prompt's progress line takes, kept by the core in a setting
// of the test's own: the record outlives the page, which goes with the
// restart.
constexpr const char* kRecordProgressLines =
    "const seen = [];"
    "new MutationObserver(() => {"
    "  const line = document.querySelector('[data-testid=update-progress]');"
    "  if (!line || seen.includes(line.textContent)) return;"
    "  seen.push(line.textContent);"
    "  window.__TESMORA__.invoke('set_setting', {key: 'e2e_progress_lines', value: JSON.stringify(seen)});"
    "}).observe(document.body, {subtree: true, childList: true, characterData: true});"
    "return true;";

Json recorded_progress_lines(const fs::path& storage) {
  sqlite3* db = nullptr;
  Json lines = Json::array();
  if (sqlite3_open_v2((storage / "tesmora.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = 'e2e_progress_lines'", -1, &statement,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      lines = Json::parse(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return lines;
}

TEST(UpdateFlow, OffersTheReleaseAndInstallsItOverTheInstallation) {
  test::TempDir work;
  const fs::path install = work.path() / "opt" / "tesmora";
  Process installer({"cmake", "--install", TESMORA_BINARY_DIR, "--prefix", install.string()}, environment_with({}));
  ASSERT_EQ(installer.wait(std::chrono::seconds(300)), 0) << installer.errors();
  ASSERT_TRUE(fs::is_regular_file(install / "share" / "tesmora" / "installation"));

  // The release: this installation's files, marked as 9.9.9, signed by a key
  // of the test's own.
  const auto key = test::make_signing_key(work.path(), "maker");
  const fs::path package = work.path() / "tesmora-9.9.9.tar.gz";
  test::write_package_of_folder(package, install, {{"share/tesmora/installation", "Tesmora 9.9.9\n"}});
  const std::string signature = test::sign(key, package);
  const std::string package_bytes = read_all(package);

  auto tls = std::make_shared<test::TlsIdentity>((work.path() / "server.pem").string());
  ::setenv("SSL_CERT_FILE", tls->pem_path().c_str(), 1);
  std::promise<void> go_on;
  std::shared_future<void> rest_of_download = go_on.get_future().share();
  std::unique_ptr<test::LoopbackHttpServer> server;
  server = std::make_unique<test::LoopbackHttpServer>(
      [&](const test::HttpRequest& request) {
        test::HttpResponse response;
        if (request.target == "/downloads/latest.json") {
          Json manifest = {
              {"version", "9.9.9"},
              {"pub_date", "2026-12-01T09:30:00Z"},
              {"platforms",
               {{"linux-x86_64",
                 {{"url", server->url("/tesmora-9.9.9.tar.gz")}, {"signature", base64_encode(signature)}}}}}};
          response.body = manifest.dump();
        } else if (request.target == "/tesmora-9.9.9.tar.gz") {
          response.body = package_bytes;
          response.midway = [rest_of_download] { rest_of_download.wait(); };
        } else {
          response.status = 404;
          response.reason = "Not Found";
        }
        return response;
      },
      tls);
  // The installation names the test's server and key in its own file (the
  // core reads no setting for them); the page reads its manifest from the
  // address the setting names.
  std::ofstream(install / "share" / "tesmora" / "updater.json")
      << Json{{"endpoint", server->url("/downloads/latest.json")}, {"publicKey", key.public_key_base64}}.dump();
  auto page = std::make_unique<PageDriver>((install / "bin" / "tesmora").string());
  PageUi ui(page->driver());
  ASSERT_TRUE(page->call("set_setting", {{"key", "updater_endpoint"}, {"value", server->url("/downloads/latest.json")}})
                  .resolved);
  page->eval("setTimeout(() => location.reload(), 0); return null;");

  // Offered in the corner, in the notification list and in the sidebar.
  ASSERT_TRUE(ui.shows("[data-testid=update-prompt] p", "An update is ready to install.")) << page->errors();
  EXPECT_TRUE(ui.shows("[data-testid=update-prompt] span", "Released December 1, 2026"));
  ASSERT_TRUE(ui.click("having('button', 'Open notifications', 'prefix')")) << ui.failure();
  EXPECT_TRUE(ui.shows("[role=dialog] p", "9.9.9"));
  ASSERT_TRUE(ui.click("having('button', 'Open notifications', 'prefix')")) << ui.failure();
  ASSERT_TRUE(ui.click("having('aside button', 'New version available')")) << ui.failure();
  EXPECT_TRUE(ui.wait_for("button('Install now', document.querySelector('aside')) !== null"));

  X11Desktop desktop(page->session().display());
  const auto before = desktop.shown_windows("Tesmora");
  ASSERT_EQ(before.size(), 1u);
  const pid_t program = before[0].pid;
  const fs::path storage = storage_of(*page);
  ASSERT_TRUE(page->eval(kRecordProgressLines) == Json(true));
  ASSERT_TRUE(ui.click("button('Install now', document.querySelector('[data-testid=update-prompt]'))")) << ui.failure();
  // Halfway through the package, held there by the server.
  ASSERT_TRUE(ui.wait_for(
      "/^Downloading… (4[0-9]|50)%$/.test(document.querySelector('[data-testid=update-progress]')?.textContent)"))
      << page->errors();
  EXPECT_TRUE(ui.shows("[data-testid=update-prompt] button", "Installing…"));
  EXPECT_EQ(read_all(install / "share" / "tesmora" / "installation"), "Tesmora 1.0.0\n") << "nothing installed yet";
  go_on.set_value();

  // The program starts again, in place, from the new files: its window and
  // the page the driver held go first.
  ASSERT_TRUE(eventually(
      [&] {
        try {
          return page->eval("return document.title;").is_null();
        } catch (...) {
          return true;
        }
      },
      std::chrono::seconds(300)))
      << "the window did not close after the install";
  ASSERT_TRUE(eventually([&] {
    const auto now = desktop.shown_windows("Tesmora");
    return now.size() == 1 && now[0].pid == program &&
           fs::read_symlink("/proc/" + std::to_string(program) + "/exe") == install / "bin" / "tesmora";
  })) << "the program did not start again from the installation";
  EXPECT_EQ(read_all(install / "share" / "tesmora" / "installation"), "Tesmora 9.9.9\n");
  for (const auto& entry : fs::directory_iterator(install.parent_path())) {
    EXPECT_EQ(entry.path().filename(), "tesmora") << "left beside the installation: " << entry.path();
  }
  ::kill(program, SIGTERM);
  EXPECT_TRUE(eventually([&] { return has_ended(program); }));
  const Json lines = recorded_progress_lines(storage);
  ASSERT_GE(lines.size(), 3u) << lines.dump();
  EXPECT_TRUE(lines[0].get<std::string>().starts_with("Downloading… ")) << lines.dump();
  EXPECT_EQ(lines[lines.size() - 2], "Download finished.");
  EXPECT_EQ(lines.back(), "If Tesmora did not restart automatically, close and reopen it.");
  page->quit();
  ::unsetenv("SSL_CERT_FILE");
}

}  // namespace
}  // namespace tesmora::e2e
