// The update manifest fetch against a loopback server, through tesmora-cmd.

#include <map>

#include <gtest/gtest.h>

#include "cmd_runner.h"
#include "support/loopback_http_server.h"

namespace tesmora::e2e {
namespace {

// Sends one run of manifest fetches to a server inside the test process and compares each answer
// with what the route served. The handler looks the target up in a fixed table; a call's id is its
// index in paths, and ids from 100 on are addresses that must be refused without a request. After
// the run the server's own record of requests shows how many there were and with which headers.
test::HttpResponse respond(int status, std::string reason, std::string body = {},
                           std::vector<std::pair<std::string, std::string>> headers = {}) {
  return {status, std::move(reason), std::move(headers), std::move(body)};
}

TEST(Manifest, AnswersTheBodyOrThePartsTexts) {
  test::LoopbackHttpServer server([](const test::HttpRequest& request) {
    // Built once, on the first request, and only read afterwards, so handler calls can share it.
    static const std::map<std::string, test::HttpResponse> routes = {
        {"/manifest", respond(200, "OK", R"({"version":"1.2.3","notes":"https://x/y"})")},
        {"/null", respond(200, "OK", "null")},
        {"/empty", respond(204, "No Content")},
        {"/gone", respond(404, "Not Found", R"({"version":"9"})")},
        {"/same", respond(304, "Not Modified")},
        {"/odd", respond(599, "Whatever")},
        {"/broken", respond(200, "OK", "{not json")},
        {"/big", respond(200, "OK", "\"" + std::string(1024 * 1024, 'a') + "\"")},
        {"/moved", respond(302, "Found", {}, {{"Location", "/manifest"}})},
        {"/to-file", respond(302, "Found", {}, {{"Location", "file:///etc/hostname"}})},
        {"/loop", respond(302, "Found", {}, {{"Location", "/loop"}})},
    };
    auto it = routes.find(request.target);
    return it == routes.end() ? respond(500, "Internal Server Error") : it->second;
  });

  CmdEnv env;
  const std::vector<std::string> paths = {"/manifest", "/null", "/empty", "/gone",    "/same", "/odd",
                                          "/broken",   "/big",  "/moved", "/to-file", "/loop"};
  std::vector<std::string> lines;
  for (size_t i = 0; i < paths.size(); ++i) {
    lines.push_back(call(int(i), "fetch_updater_manifest", {{"url", server.url(paths[i])}}));
  }
  lines.push_back(call(100, "fetch_updater_manifest", {{"url", "127.0.0.1/manifest"}}));
  lines.push_back(call(101, "fetch_updater_manifest", {{"url", "http://:" + std::to_string(server.port()) + "/"}}));
  lines.push_back(call(102, "fetch_updater_manifest", {{"url", "file:///etc/hostname"}}));
  lines.push_back(call(103, "fetch_updater_manifest", Json::object()));
  lines.push_back(call(104, "fetch_updater_manifest", {{"url", "http:///manifest"}}));
  auto run = env.run(lines);
  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;

  EXPECT_EQ(run.ok(0).dump(), R"({"version":"1.2.3","notes":"https://x/y"})");
  EXPECT_EQ(run.ok(1), nullptr);
  // An empty body is an error even with a success status, unlike the text null in the call before.
  EXPECT_NE(run.error(2), "");
  // The body of a failed answer is ignored, even when it is well-formed JSON.
  EXPECT_EQ(run.error(3), "Failed to fetch manifest: 404 Not Found");
  EXPECT_EQ(run.error(4), "Failed to fetch manifest: 304 Not Modified");
  // The server's own reason, Whatever, is not repeated: the text comes from the status number.
  EXPECT_EQ(run.error(5), "Failed to fetch manifest: 599 <unknown status code>");
  EXPECT_NE(run.error(6), "");
  // The body is 1,048,576 letters and two quotes, two bytes over 1 MiB.
  EXPECT_EQ(run.error(7), "Failed to fetch manifest: the response is larger than 1 MiB");
  EXPECT_EQ(run.ok(8).dump(), R"({"version":"1.2.3","notes":"https://x/y"})");
  EXPECT_NE(run.error(9), "");  // a redirect never reaches a local file
  // Ten redirects are followed; the eleventh answer, again a redirect, ends the call.
  EXPECT_EQ(run.error(10), "error following redirect: more than 10 redirects");
  EXPECT_EQ(run.error(104), "builder error: URL has no host");
  EXPECT_NE(run.error(100), "");
  EXPECT_NE(run.error(101), "");
  EXPECT_NE(run.error(102), "");
  EXPECT_EQ(run.error(103), "invalid args `url` for command `fetch_updater_manifest`: missing required key");

  // One request per served call (the redirect twice, the loop eleven
  // times), none for the refused addresses; each without a cache.
  const auto requests = server.requests();
  // 11 paths, one more for the target of /moved and ten more for /loop make 22; /to-file adds
  // none, as its target is not fetched.
  EXPECT_EQ(requests.size(), paths.size() + 1 + 10);
  for (const auto& request : requests) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.header("Cache-Control"), "no-store") << request.target;
    EXPECT_EQ(request.header("User-Agent"), std::nullopt) << request.target;
  }
}

}  // namespace
}  // namespace tesmora::e2e
