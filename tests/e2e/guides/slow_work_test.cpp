// Slow work and the rest of the program: many calls that wait on the
// network do not delay a quick one, and quitting does not wait for them.

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "e2e/guides/cmd_session.h"
#include "support/loopback_http_server.h"

namespace tesmora::e2e {
namespace {

// A manifest server that holds every request until released.
class HeldServer {
 public:
  HeldServer()
      : server_([this](const test::HttpRequest&) {
          std::unique_lock lock(mutex_);
          ++arrived_;
          changed_.notify_all();
          changed_.wait(lock, [this] { return released_; });
          return test::HttpResponse{200, "OK", {}, R"({"version":"1.0.0"})"};
        }) {}
  ~HeldServer() { release(); }

  std::string url() const { return server_.url("/manifest"); }
  void wait_for_arrivals(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return arrived_ >= count; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int arrived_ = 0;
  bool released_ = false;
  test::LoopbackHttpServer server_;  // last: its threads use the members above
};

TEST(SlowWork, SixtyFourWaitingFetchesDoNotDelayAQuickCall) {
  HeldServer server;
  CmdSession session("m-1", "host");
  std::vector<int> fetches;
  for (int i = 0; i < 64; ++i) fetches.push_back(session.send("fetch_updater_manifest", {{"url", server.url()}}));
  // All 64 are in flight at once: none waits for a free worker.
  server.wait_for_arrivals(64);
  EXPECT_TRUE(session.ok("get_projects", {{"libraryId", "local"}}).is_array());
  EXPECT_EQ(session.answered().size(), 1u) << "a fetch ended before the quick call";
  server.release();
  for (int id : fetches) EXPECT_EQ(session.await(id).ok, Json({{"version", "1.0.0"}}));
  EXPECT_EQ(session.finish(), 0);
}

TEST(SlowWork, QuittingDoesNotWaitForAFetchInFlight) {
  HeldServer server;
  CmdSession session("m-1", "host");
  const int fetch = session.send("fetch_updater_manifest", {{"url", server.url()}});
  server.wait_for_arrivals(1);
  EXPECT_EQ(session.ok("exit_application"), nullptr);
  // Ends while the server still holds the request; it would wait for the
  // fetch's answer otherwise.
  EXPECT_EQ(session.finish(), 0);
  session.drain();
  EXPECT_EQ(std::count(session.answered().begin(), session.answered().end(), fetch), 0);
}

}  // namespace
}  // namespace tesmora::e2e
