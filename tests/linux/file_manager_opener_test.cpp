// The file manager opener against a FileManager1 service of the test's own on
// the session bus, and its xdg-open fallback against a stand-in program.

#include "platform/linux/file_manager_opener.h"

#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "support/temp_dir.h"

namespace tesmora::platform::linux_backend {
namespace {

namespace fs = std::filesystem;
using tesmora::test::TempDir;

// GDBus checks each incoming call against this description before handing it on, so on_call() can
// unpack an array of strings and a string without checking the types itself.
constexpr const char* kIntrospection =
    "<node><interface name='org.freedesktop.FileManager1'>"
    "<method name='ShowFolders'><arg type='as' direction='in'/><arg type='s' direction='in'/></method>"
    "<method name='ShowItems'><arg type='as' direction='in'/><arg type='s' direction='in'/></method>"
    "</interface></node>";

// A FileManager1 service under a name of its own, served on its own thread.
class FakeFileManager {
 public:
  struct Call {
    std::string method;
    std::vector<std::string> uris;
    bool operator==(const Call&) const = default;
  };

  // `answer` false: every call is kept unanswered until the fake ends, as a
  // file manager that hangs.
  explicit FakeFileManager(std::string name, bool answer = true) : name_(std::move(name)), answer_(answer) {
    // Started in the body, not in the initialiser list: thread_ is declared before mutex_,
    // changed_ and calls_, and serve() needs them constructed.
    thread_ = std::thread([this] { serve(); });
    std::unique_lock lock(mutex_);
    // serve() sets ready_ whether or not it got the name, so a machine without a session bus ends
    // in ok() being false instead of a wait without end.
    changed_.wait(lock, [&] { return ready_; });
  }

  ~FakeFileManager() {
    g_main_context_invoke(
        context_,
        [](gpointer self) -> gboolean {
          auto* fake = static_cast<FakeFileManager*>(self);
          // The return call takes ownership of the invocation, so answering is also what releases
          // each held call. A null value is the empty reply of a method without out arguments.
          for (GDBusMethodInvocation* held : fake->held_) g_dbus_method_invocation_return_value(held, nullptr);
          g_main_loop_quit(fake->loop_);
          return G_SOURCE_REMOVE;
        },
        this);
    thread_.join();
  }

  bool ok() const { return owned_; }

  // The calls once `count` have arrived (the opener does not wait for them).
  std::vector<Call> calls(std::size_t count) {
    std::unique_lock lock(mutex_);
    // There is no time limit here, so ask for no more calls than the test has made. The copy is
    // taken while the lock is still held.
    changed_.wait(lock, [&] { return calls_.size() >= count; });
    return calls_;
  }

 private:
  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* params,
                      GDBusMethodInvocation* invocation, gpointer self) {
    auto* fake = static_cast<FakeFileManager*>(self);
    gchar** uris = nullptr;
    const gchar* startup = nullptr;
    // `^as` allocates a new string array, which g_strfreev() releases below. `&s` only points into
    // `params` and must not be freed.
    g_variant_get(params, "(^as&s)", &uris, &startup);
    Call call{method, {}};
    for (gchar** u = uris; u && *u; ++u) call.uris.emplace_back(*u);
    g_strfreev(uris);
    {
      std::lock_guard lock(fake->mutex_);
      fake->calls_.push_back(call);
    }
    fake->changed_.notify_all();
    if (fake->answer_) {
      g_dbus_method_invocation_return_value(invocation, nullptr);
    } else {
      // Needs no lock: on_call() runs in the context that serve() drives, on the one thread that
      // uses held_.
      fake->held_.push_back(invocation);
    }
  }

  void serve() {
    context_ = g_main_context_new();
    // Must come before the object is registered, because GDBus delivers an object's method calls
    // to the context that was the thread's default at registration.
    g_main_context_push_thread_default(context_);
    loop_ = g_main_loop_new(context_, FALSE);
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    // A private connection, not the process-wide one that g_bus_get_sync() shares, so closing it
    // at the end of serve() cuts off nobody else.
    GDBusConnection* bus = address
                               ? g_dbus_connection_new_for_address_sync(
                                     address,
                                     static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                       G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                     nullptr, nullptr, &error)
                               : nullptr;
    g_free(address);
    guint registration = 0;
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    if (bus) {
      static const GDBusInterfaceVTable vtable = {&FakeFileManager::on_call, nullptr, nullptr, {}};
      // The object is registered before the name is requested. The other way round, a call could
      // reach the name while nothing is there to handle it.
      registration = g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", info->interfaces[0],
                                                       &vtable, this, nullptr, nullptr);
      GVariant* reply =
          g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                      "RequestName", g_variant_new("(su)", name_.c_str(), 4u), G_VARIANT_TYPE("(u)"),
                                      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
      if (reply) {
        guint32 result = 0;
        g_variant_get(reply, "(u)", &result);
        // Any other result, or no reply at all, leaves owned_ false, and the tests stop at their
        // check of ok().
        owned_ = result == 1;
        g_variant_unref(reply);
      }
    }
    g_clear_error(&error);
    {
      std::lock_guard lock(mutex_);
      ready_ = true;
    }
    changed_.notify_all();
    if (owned_) g_main_loop_run(loop_);
    if (bus) {
      if (registration) g_dbus_connection_unregister_object(bus, registration);
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
    }
    g_dbus_node_info_unref(info);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }

  std::string name_;
  bool answer_;
  std::vector<GDBusMethodInvocation*> held_;  // used on the service's thread only
  std::thread thread_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ready_ = false;
  // Written before ready_ is set under the mutex and not changed afterwards, so ok() reads it
  // without a lock once the constructor has returned.
  bool owned_ = false;
  std::vector<Call> calls_;
};

// The process id keeps test programs running side by side from competing for one name. The `p` is
// there because a part of a bus name may not begin with a digit.
std::string unique_service() { return "org.tesmora.Test.FileManager.p" + std::to_string(::getpid()); }

// Undoes the percent-escapes, so a URI can be compared with the path it came from. Text that is no
// file URI gives an empty string, and the comparison fails instead of building a string from null.
std::string path_of_uri(const std::string& uri) {
  gchar* path = g_filename_from_uri(uri.c_str(), nullptr, nullptr);
  std::string out = path ? path : "";
  g_free(path);
  return out;
}

// A stand-in for xdg-open that writes each of its arguments on a line of its
// own into `log`, then renames it into place so a reader never sees half.
fs::path fake_xdg_open(const TempDir& dir, const fs::path& log) {
  const fs::path script = dir / "fake-xdg-open";
  // The argument count goes first, then printf repeats its format for each argument: a single
  // argument `/tmp/a b` gives the lines `1` and `/tmp/a b`, while a path split at the space would
  // give `2`. The temporary stream closes at the end of the statement, so the script is complete
  // before it is run.
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << log.string() << ".tmp'\nmv '"
                        << log.string() << ".tmp' '" << log.string() << "'\n";
  ::chmod(script.c_str(), 0755);
  return script;
}

// Waits for the stand-in to have run; a bound keeps a broken run from hanging.
std::vector<std::string> wait_for_log(const fs::path& log) {
  // At most 1000 rounds of 10 ms, about 10 s. If the log never appears, the result is empty and
  // the caller's comparison fails.
  for (int i = 0; i < 1000 && !fs::exists(log); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Removed so that the next wait in the same test cannot take this run's log for its own.
  fs::remove(log);
  return lines;
}

TEST(FileManagerOpener, AsksTheFileManagerWithFileUris) {
  FakeFileManager fake(unique_service());
  ASSERT_TRUE(fake.ok()) << "needs a session bus";
  TempDir dir;
  const fs::path odd = dir / "quote\"semi;colon $(x) ü";
  fs::create_directories(odd);
  const fs::path file = odd / "guide 1.pdf";
  std::ofstream(file) << "%PDF";

  // The fallback program does not exist, so a successful status has to come from the file manager.
  FileManagerOpener opener({unique_service(), (dir / "no-xdg-open").string(), 5000});
  ASSERT_TRUE(opener.open_folder(odd).ok());
  ASSERT_TRUE(opener.reveal_file(file).ok());
  auto calls = fake.calls(2);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].method, "ShowFolders");
  EXPECT_EQ(calls[1].method, "ShowItems");
  ASSERT_EQ(calls[0].uris.size(), 1u);
  ASSERT_EQ(calls[1].uris.size(), 1u);
  EXPECT_EQ(path_of_uri(calls[0].uris[0]), odd.string());
  EXPECT_EQ(path_of_uri(calls[1].uris[0]), file.string());
  for (const auto& call : calls) {
    // rfind() with position 0 looks at the start of the text only, which makes this a prefix
    // check.
    EXPECT_EQ(call.uris[0].rfind("file:///", 0), 0u) << call.uris[0];
    EXPECT_EQ(call.uris[0].find_first_of(" \"\n"), std::string::npos) << "escaped: " << call.uris[0];
  }
}

TEST(FileManagerOpener, AHangingFileManagerDoesNotHoldTheCaller) {
  FakeFileManager fake(unique_service(), false);
  ASSERT_TRUE(fake.ok()) << "needs a session bus";
  TempDir dir;
  // The bus's time limit is far beyond the test's: waiting for the file
  // manager's reply would hang here.
  FileManagerOpener opener({unique_service(), (dir / "no-xdg-open").string(), 24 * 3600 * 1000});
  // The second request shows that one still unanswered does not block the next.
  ASSERT_TRUE(opener.open_folder(dir.path()).ok());
  ASSERT_TRUE(opener.open_folder(dir.path()).ok());
  EXPECT_EQ(fake.calls(2).size(), 2u);
}

TEST(FileManagerOpener, WithoutAFileManagerStartsXdgOpenOnTheFolder) {
  TempDir dir;
  const fs::path log = dir / "args.log";
  // The leading dash would look like an option if passed bare, and the `$(...)` would run a
  // command if a shell ever expanded the name.
  const fs::path odd = dir / "-quote\"semi;colon $(touch pwned) folder";
  fs::create_directories(odd);
  const fs::path file = odd / "guide.pdf";
  std::ofstream(file) << "%PDF";

  FileManagerOpener opener({"org.tesmora.Test.NoSuchFileManager", fake_xdg_open(dir, log).string(), 5000});
  ASSERT_TRUE(opener.open_folder(odd).ok());
  EXPECT_EQ(wait_for_log(log), (std::vector<std::string>{"1", odd.string()}));
  ASSERT_TRUE(opener.reveal_file(file).ok());
  EXPECT_EQ(wait_for_log(log), (std::vector<std::string>{"1", odd.string()})) << "the folder, never the file";

  // A relative path is made absolute, so it can never be read as an option.
  const fs::path cwd = fs::current_path();
  fs::current_path(dir.path());
  auto relative = opener.open_folder("-quote\"semi;colon $(touch pwned) folder");
  // Restored before the assertion, which leaves the test on failure and would otherwise strand the
  // process in a folder about to be deleted.
  fs::current_path(cwd);
  ASSERT_TRUE(relative.ok());
  EXPECT_EQ(wait_for_log(log), (std::vector<std::string>{"1", odd.string()}));
  // During the relative call the working folder was `dir`, so that is where an expanded `touch`
  // would have left its file.
  EXPECT_FALSE(fs::exists(dir / "pwned"));
}

TEST(FileManagerOpener, AProgramThatCannotStartIsTheError) {
  TempDir dir;
  // Neither the service nor the program exists, so both ways fail and the error must name the
  // program along with the system's reason.
  FileManagerOpener opener({"org.tesmora.Test.NoSuchFileManager", (dir / "missing-program").string(), 5000});
  auto status = opener.open_folder(dir.path());
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "Could not start " + (dir / "missing-program").string() + ": No such file or directory");
}

}  // namespace
}  // namespace tesmora::platform::linux_backend
