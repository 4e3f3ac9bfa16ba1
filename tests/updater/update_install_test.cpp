// The updater through the shell's operations: a release manifest, its
// package and the package's signature served over https from this machine,
// installed into an installation folder of the test's own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "support/core_harness.h"
#include "support/loopback_http_server.h"
#include "support/update_package.h"
#include "updater/package_download.h"
#include "util/base64.h"
#include "util/read_file.h"

namespace tesmora::test {
namespace {

namespace fs = std::filesystem;

// What the server hands out; the test changes it between calls.
struct Release {
  // Held by the request handler while it builds a response, so a test takes it to change the
  // fields below.
  std::mutex mutex;
  std::string version = "9.9.9";
  std::string package;
  std::string signature;  // the .minisig text
  // When set, the length the response announces; a value above the body's real size makes the
  // download end early.
  std::optional<std::size_t> declared_length;
};

// Each test starts with version 1.0.0 installed and a signed 9.9.9 on offer. A call made through
// op reaches the updater in the core, which finds the installation by the program path set here,
// reads the server and key from its updater.json and fetches the manifest and package from the
// server below. Tests steer it by changing release, that file or the program path.
class Updater : public ::testing::Test {
 protected:
  void SetUp() override {
    // The same PEM file serves the server and, through SSL_CERT_FILE, the certificates OpenSSL
    // trusts, so https to this machine can be verified.
    tls = std::make_shared<TlsIdentity>((core.dir.path() / "server.pem").string());
    ::setenv("SSL_CERT_FILE", tls->pem_path().c_str(), 1);
    // The handler uses server itself for the package address, which works because it runs only on
    // a request, after the pointer is set. It reads release anew each time, so a change shows in
    // the next call.
    server = std::make_unique<LoopbackHttpServer>(
        [this](const HttpRequest& request) {
          std::lock_guard lock(release.mutex);
          HttpResponse response;
          if (request.target == "/downloads/latest.json") {
            platform::Json manifest = {
                {"version", release.version},
                {"notes", "Faster exports"},
                {"pub_date", "2026-12-01T09:30:00Z"},
                {"platforms",
                 {{"linux-x86_64",
                   {{"url", server->url("/tesmora.tar.gz")}, {"signature", base64_encode(release.signature)}}}}}};
            response.body = manifest.dump();
          } else if (request.target == "/tesmora.tar.gz") {
            response.body = release.package;
            response.declared_length = release.declared_length;
          } else {
            response.status = 404;
            response.reason = "Not Found";
          }
          return response;
        },
        tls);
    // Made before publish runs below, which signs with this key unless given another.
    maker = make_signing_key(core.dir.path(), "maker");
    ASSERT_TRUE(core.start().ok());

    // A parent folder of its own keeps the keys and packages in core.dir out of
    // beside_installation. The entries are laid out before use_source writes its file, as an
    // ofstream creates no folders.
    install = core.dir.path() / "opt" / "tesmora";
    lay_out(install, installation_entries("program 1.0.0"));
    core.program->set(install / "bin" / "tesmora");
    use_source(server->url("/downloads/latest.json"), maker.public_key_base64);
    publish(installation_entries("program 9.9.9"));
  }
  // The environment belongs to the whole process, so the variable would otherwise reach tests that
  // run later.
  void TearDown() override { ::unsetenv("SSL_CERT_FILE"); }

  // A failed ASSERT in here ends this helper only; the calling test goes on.
  void set(const std::string& key, const std::string& value) {
    ASSERT_TRUE(core.call("set_setting", {{"key", key}, {"value", value}}).ok());
  }
  // The installation's own updater file, naming this test's server and key.
  void use_source(const std::string& endpoint, const std::string& key, const fs::path& root = {}) {
    const fs::path file = (root.empty() ? install : root) / "share" / "tesmora" / "updater.json";
    std::ofstream(file) << platform::Json{{"endpoint", endpoint}, {"publicKey", key}}.dump();
    // Sets mode 0644 outright. A umask that leaves group write on would make the updater refuse
    // the file as one others may change.
    fs::permissions(file,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  }
  Result<platform::Json> op(const std::string& name, platform::Json args = platform::Json::object()) {
    return core.call(app::service_operation_table(), "plugin:updater|" + name, std::move(args));
  }
  // A package of these entries, signed by `key` (the maker's by default).
  void publish(const std::vector<PackageEntry>& entries, const SigningKey* key = nullptr) {
    // The package goes through a file because the minisign tool signs files. Packing and signing
    // finish before the lock is taken, and bytes and signature are then exchanged together, so no
    // request sees one new and the other old.
    const fs::path file = core.dir.path() / "published.tar.gz";
    write_package(file, entries);
    std::string signature = sign(key ? *key : maker, file);
    std::lock_guard lock(release.mutex);
    release.package = read_whole_file(file).value();
    release.signature = std::move(signature);
  }
  std::vector<platform::Json> progress_events() {
    std::vector<platform::Json> out;
    for (const auto& record : core.shell.records()) {
      // The default covers records without an event, such as the restart request.
      if (record.value("event", "") == "updater-progress") out.push_back(record["payload"]);
    }
    return out;
  }
  bool restart_requested() {
    for (const auto& record : core.shell.records()) {
      if (record == platform::Json{{"request", "restart"}}) return true;
    }
    return false;
  }
  std::vector<std::string> beside_installation() {
    std::vector<std::string> names;
    // The parent folder starts with the installation alone, so another name here is something an
    // install left behind.
    for (const auto& entry : fs::directory_iterator(install.parent_path())) names.push_back(entry.path().filename());
    return names;
  }

  CoreHarness core;
  std::shared_ptr<TlsIdentity> tls;
  std::unique_ptr<LoopbackHttpServer> server;
  Release release;
  SigningKey maker;
  fs::path install;
};

TEST_F(Updater, CheckOffersAnyOtherVersionOnlyWhenDowngradesAreAccepted) {
  struct Case {
    const char* version;
    bool allow_downgrades;
    const char* offered;  // nullptr: no update
  };
  // With 1.0.0 installed, a higher version is offered either way and loses its v in the answer.
  // The same version is no update even with downgrades accepted, and 0.9.0 is offered only with
  // them.
  for (const auto& c : std::vector<Case>{{"9.9.9", false, "9.9.9"},
                                         {"v2.0.0", false, "2.0.0"},
                                         {"1.0.0", true, nullptr},
                                         {"0.9.0", false, nullptr},
                                         {"0.9.0", true, "0.9.0"}}) {
    {
      // The inner block gives the lock back before the check, whose request needs it in the
      // handler; holding it on would leave both waiting.
      std::lock_guard lock(release.mutex);
      release.version = c.version;
    }
    auto found = op("check", {{"allowDowngrades", c.allow_downgrades}});
    ASSERT_TRUE(found.ok()) << found.error();
    // No update is a successful call with a null result, not an error.
    if (!c.offered) {
      EXPECT_TRUE(found->is_null()) << c.version;
      continue;
    }
    EXPECT_EQ((*found)["version"], c.offered);
    EXPECT_EQ((*found)["currentVersion"], "1.0.0");
    EXPECT_EQ((*found)["date"], "2026-12-01T09:30:00Z");
  }
}

TEST_F(Updater, RefusesAManifestAddressWithoutTls) {
  // Plain http off this machine is refused, also behind a name that only
  // begins like a loopback address.
  for (const std::string address :
       {"http://updates.example.com/downloads/latest.json", "http://127.example.invalid/downloads/latest.json",
        "http://127.0.0.1.example.invalid/latest.json"}) {
    // The second and third address begin with 127 but go on as ordinary names, so comparing the
    // start of the host is not enough. The error must be the one about https, not one from a
    // failed connection.
    use_source(address, maker.public_key_base64);
    auto found = op("check");
    ASSERT_FALSE(found.ok()) << address;
    EXPECT_EQ(found.error(), "The update address must use https: " + address);
  }
  // Plain http is for a server on this machine only.
  LoopbackHttpServer plain([](const HttpRequest&) {
    // This manifest names the installed version while the fixture's server offers 9.9.9, so the
    // null result below shows that this plain server was asked and its answer read.
    return HttpResponse{
        200, "OK", {}, R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"https://x/p.tar.gz"}}})"};
  });
  use_source(plain.url("/downloads/latest.json"), maker.public_key_base64);
  auto local = op("check");
  ASSERT_TRUE(local.ok()) << local.error();
  EXPECT_TRUE(local->is_null());
}

// A manifest that stops coming halfway (a server that dribbles or hangs):
// the check gives up after the manifest's time, not after its whole cap.
TEST_F(Updater, AManifestThatStopsComingIsGivenUpWithinItsTime) {
  // The shared future can be copied into the handler and on into the response, which a plain
  // future cannot.
  std::promise<void> release_server;
  std::shared_future<void> released = release_server.get_future().share();
  LoopbackHttpServer hanging([released](const HttpRequest&) {
    HttpResponse response{
        200, "OK", {}, R"({"version":"9.9.9","platforms":{"linux-x86_64":{"url":"https://x/p.tar.gz"}}})"};
    // Holds the response partway until the test sets the promise, so the check can end only by its
    // own time limit.
    response.midway = [released] { released.wait(); };
    return response;
  });
  use_source(hanging.url("/downloads/latest.json"), maker.public_key_base64);
  auto found = op("check");
  // Set after the check has returned, so the response cannot complete, and before the ASSERT,
  // which may leave the test: the server is destroyed ahead of the promise and its response would
  // still be waiting.
  release_server.set_value();
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error(), "The update manifest did not arrive within 20 s.");
}

// A package that comes slower than the floor once its grace has passed, or
// that keeps above the floor but takes longer than a whole download may, is
// given up rather than held for as long as its cap would take.
TEST_F(Updater, APackageThatComesTooSlowlyOrForTooLongIsGivenUp) {
  struct Row {
    const char* name;
    updater::RateFloor floor;
    std::string error;
  };
  // The first row asks for 64 * 1024 bytes a second after one second of grace. In the second the
  // floor is 0, which no download can fall under, so only the third value, the limit of one second
  // for the whole download, can end it.
  const std::vector<Row> rows = {
      {"under the floor", updater::RateFloor{64 * 1024, std::chrono::seconds(1)},
       "The download of the update was slower than 64 KiB/s, so it was given up; try again later."},
      {"longer than the whole limit", updater::RateFloor{0, std::chrono::seconds(1), std::chrono::seconds(1)},
       "The download of the update took longer than 1 s, so it was given up; try again later."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A promise can be set once, so each row gets its own, along with its own server.
    std::promise<void> release_server;
    std::shared_future<void> released = release_server.get_future().share();
    LoopbackHttpServer dribbling([released](const HttpRequest&) {
      HttpResponse response{200, "OK", {}, std::string(256 * 1024, 'p')};
      response.midway = [released] { released.wait(); };
      return response;
    });
    std::vector<updater::DownloadEvent::Kind> events;
    // Called directly instead of through op, so that the row's limits of a second apply and the
    // test stays short.
    const auto fetched = updater::fetch_to_file(
        dribbling.url("/tesmora.tar.gz"), core.dir.path() / "package.tar.gz", updater::kPackageMaxBytes,
        [&](const updater::DownloadEvent& e) { events.push_back(e.kind); }, row.floor);
    release_server.set_value();
    ASSERT_FALSE(fetched.ok());
    EXPECT_EQ(fetched.error(), row.error);
    ASSERT_FALSE(events.empty());
    // The download is announced before it turns out too slow, so a listener sees Started and then
    // no Finished; the failure comes in the result.
    EXPECT_EQ(events.front(), updater::DownloadEvent::Kind::Started);
    EXPECT_NE(events.back(), updater::DownloadEvent::Kind::Finished);
  }
}

// Where updates come from and whose key they need is the installation's
// own business: settings (which a restored archive or the page may write)
// name another server and key to no effect, and a file others may change is
// refused.
TEST_F(Updater, OnlyTheInstallationsOwnFileNamesTheServerAndTheKey) {
  const auto attacker = make_signing_key(core.dir.path(), "attacker");
  LoopbackHttpServer other([](const HttpRequest&) {
    // Offers 6.6.6, so the version in the answer tells which server the updater followed.
    return HttpResponse{
        200,
        "OK",
        {},
        R"({"version":"6.6.6","platforms":{"linux-x86_64":{"url":"http://127.0.0.1:1/p.tar.gz","signature":"x"}}})"};
  });
  set("updater_endpoint", other.url("/downloads/latest.json"));
  set("updater_pubkey", attacker.public_key_base64);
  auto found = op("check");
  ASSERT_TRUE(found.ok()) << found.error();
  EXPECT_EQ((*found)["version"], "9.9.9");
  // Any request fails the test with its target; the loop passes only when the list is empty.
  for (const auto& request : other.requests()) ADD_FAILURE() << "asked the settings' server for " << request.target;

  // The key line alone, as `minisign -G` prints it.
  const std::string pub = base64_decode(maker.public_key_base64).value();
  // The key line is the 56 characters after the first line end. The install that follows succeeds
  // only if this form is accepted from the installation's file too.
  use_source(server->url("/downloads/latest.json"), pub.substr(pub.find('\n') + 1, 56));
  auto installed = op("download_and_install", {{"version", "9.9.9"}});
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(read_whole_file(install / "bin" / "tesmora"), "program 9.9.9");

  const fs::path file = install / "share" / "tesmora" / "updater.json";
  // The key is left out here as well, yet the error expected below is about the permissions, so
  // the mode is judged before a missing key is.
  std::ofstream(file) << R"({"endpoint":")" << server->url("/downloads/latest.json") << R"("})";
  fs::permissions(file, fs::perms::group_write, fs::perm_options::add);
  auto refused = op("check");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(),
            "The updater's file " + file.string() + " may be changed by other users, so no update is checked.");
  // The write bit goes first, or its refusal would hide the one about the content. The new content
  // is valid JSON, but a list instead of an object.
  fs::permissions(file, fs::perms::group_write, fs::perm_options::remove);
  std::ofstream(file) << "[1]";
  EXPECT_EQ(op("check").error(), "The updater's file " + file.string() + " cannot be read: it is no JSON object");
}

TEST_F(Updater, InstallsASignedPackageAndStartsAgain) {
  auto installed = op("download_and_install", {{"version", "9.9.9"}});
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(read_whole_file(install / "bin" / "tesmora"), "program 9.9.9");
  EXPECT_EQ(read_whole_file(install / "bin" / "tesmora-atspi-helper"), "helper of program 9.9.9");
  // The mode has to survive packing and unpacking, since an installed program without its execute
  // bit could not be started again.
  EXPECT_EQ(fs::status(install / "bin" / "tesmora").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  EXPECT_EQ(beside_installation(), std::vector<std::string>{"tesmora"})
      << "the old files and the unpacked folder are gone";

  const auto events = progress_events();
  // Started, at least one Progress and Finished.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(),
            (platform::Json{{"event", "Started"}, {"data", {{"contentLength", release.package.size()}}}}));
  EXPECT_EQ(events.back(), (platform::Json{{"event", "Finished"}}));
  std::uint64_t received = 0;
  // Skips the first and last event: of five, it reads numbers 1 to 3. The chunk lengths are the
  // sizes of single pieces, not running totals, so their sum must be the package's size.
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i]["event"], "Progress");
    received += events[i]["data"]["chunkLength"].get<std::uint64_t>();
  }
  EXPECT_EQ(received, release.package.size());
  // Waits for the record instead of looking once, as the restart request may come after the call
  // has returned.
  EXPECT_TRUE(core.wait_for_record([](const platform::Json& r) {
    return r == platform::Json{{"request", "restart"}};
  }));
}

TEST_F(Updater, AnyFaultLeavesTheInstallationAsItWas) {
  const auto other = make_signing_key(core.dir.path(), "other");
  // Takes the entries by value, so good stays unchanged for the later cases.
  auto with = [](std::vector<PackageEntry> entries, PackageEntry extra) {
    entries.push_back(std::move(extra));
    return entries;
  };
  const auto good = installation_entries("program 9.9.9");
  struct Case {
    const char* what;
    // Sets up the fault just before the call; an empty error below means that only the start of
    // the message is compared.
    std::function<void()> prepare;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"a changed byte",
       [&] {
         // Signed first and changed afterwards, so the signature belongs to the old bytes. The
         // lock comes after publish, which takes the same mutex itself and would otherwise never
         // get it.
         publish(good);
         std::lock_guard lock(release.mutex);
         // Flipping one bit changes the byte whatever it holds, and the length stays as it was.
         release.package[release.package.size() / 2] ^= 0x01;
       },
       "The update package does not match its signature."},
      {"another key's signature", [&] { publish(good, &other); }, "The update package is signed with another key."},
      {"a download cut short",
       [&] {
         publish(good);
         std::lock_guard lock(release.mutex);
         // Taken before the body is halved: a package of 1000 bytes would be announced as 1000 and
         // sent as 500.
         release.declared_length = release.package.size();
         release.package.resize(release.package.size() / 2);
       },
       ""},
      {"an entry outside its folder",
       [&] {
         // This package and the others with odd entries are properly signed, so the refusal has to
         // come from looking at the entries, not from the signature.
         publish(with(good, {"../escaped", "x"}));
       },
       "The update package holds an entry outside its folder: ../escaped"},
      {"an absolute entry",
       [&] {
         publish(with(good, {"/tmp/escaped", "x"}));
       },
       "The update package holds an entry outside its folder: /tmp/escaped"},
      {"a link",
       [&] {
         publish(with(good, {"bin/tesmora-link", "/etc/passwd", PackageEntry::Type::Symlink}));
       },
       "The update package holds an entry that is not a regular file: bin/tesmora-link"},
      {"no program",
       [&] {
         // The marker file is there, but that alone does not make an installation: the program
         // must be in the package too.
         publish({{"share/tesmora/installation", "Tesmora\n"}});
       },
       "The update package is not a Tesmora installation (it has no bin/tesmora)."},
      {"no signature",
       [&] {
         publish(good);
         std::lock_guard lock(release.mutex);
         release.signature.clear();
       },
       "The update signature is missing."},
  };
  // Taken once for all cases; since each must leave bytes and modes untouched, it stays valid from
  // one round to the next.
  const auto before = snapshot(install);
  for (const auto& c : cases) {
    {
      std::lock_guard lock(release.mutex);
      // The cases call publish, which replaces the package and its signature but leaves this
      // length alone, so one set by an earlier case would spoil the next download.
      release.declared_length.reset();
    }
    c.prepare();
    auto installed = op("download_and_install", {{"version", "9.9.9"}});
    ASSERT_FALSE(installed.ok()) << c.what;
    if (c.error.empty()) {
      // What follows the colon is the reason given for the broken transfer, so only the fixed part
      // is compared.
      EXPECT_TRUE(installed.error().starts_with("The download of the update ended early: ")) << installed.error();
    } else {
      EXPECT_EQ(installed.error(), c.error) << c.what;
    }
    EXPECT_EQ(snapshot(install), before) << c.what;
    EXPECT_EQ(beside_installation(), std::vector<std::string>{"tesmora"}) << c.what;
  }
  // The records cover all the rounds above, so one look at the end is enough.
  EXPECT_FALSE(restart_requested());
}

TEST_F(Updater, InstallsNothingOutsideAnInstallationOrForAnotherRelease) {
  const fs::path build = core.dir.path() / "build";
  lay_out(build, installation_entries("program 1.0.0"));
  // Without this marker the folder is no installation, even though the program and the other files
  // are there.
  fs::remove(build / "share" / "tesmora" / "installation");
  // The build folder gets its own updater file, so the missing marker is left as the reason for
  // the refusal.
  use_source(server->url("/downloads/latest.json"), maker.public_key_base64, build);
  core.program->set(build / "bin" / "tesmora");
  auto from_build = op("download_and_install", {{"version", "9.9.9"}});
  ASSERT_FALSE(from_build.ok());
  EXPECT_EQ(from_build.error(), "Tesmora runs from " + (build / "bin").string() +
                                    ", which is not an installation (a build folder, for instance), so no update is "
                                    "installed.");

  // An installation folder that other programs share is never replaced,
  // wherever their files lie beside ours.
  core.program->set(install / "bin" / "tesmora");
  // The foreign files lie both in folders of their own and in ones an installation uses itself,
  // such as bin. Each is removed before the next is added, so no round sees another round's file.
  for (const char* other :
       {"lib/other/library.so", "share/applications/other.desktop", "share/icons/hicolor/48x48/apps/other.png",
        "share/metainfo/org.other.metainfo.xml", "bin/other", "share/doc/README"}) {
    lay_out(install, {{other, "someone else's"}});
    auto shared = op("download_and_install", {{"version", "9.9.9"}});
    ASSERT_FALSE(shared.ok()) << other;
    EXPECT_EQ(shared.error(), "The installation folder " + install.string() +
                                  " holds files of other programs, so no update is installed into it.")
        << other;
    fs::remove(install / other);
  }
  // The loop removed the files but not the folders made for them; these two are cleared before the
  // next call.
  fs::remove_all(install / "lib");
  fs::remove_all(install / "share" / "doc");

  // The manifest still offers 9.9.9. The version asked for must be the one on offer, so a release
  // that changed since the check is not installed unasked.
  auto stale = op("download_and_install", {{"version", "9.9.8"}});
  ASSERT_FALSE(stale.ok());
  EXPECT_EQ(stale.error(), "This update is no longer offered; check for updates again.");

  // Looks at the requests of the whole test: the manifest may have been fetched, but each refusal
  // must come before the package is.
  for (const auto& request : server->requests()) EXPECT_NE(request.target, "/tesmora.tar.gz") << "nothing downloaded";
  EXPECT_EQ(read_whole_file(install / "bin" / "tesmora"), "program 1.0.0");
  EXPECT_FALSE(restart_requested());
}

}  // namespace
}  // namespace tesmora::test
