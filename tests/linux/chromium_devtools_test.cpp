/*
 * Runs a real headless chromium through the devtools layer and checks page serving, script
 * results, PDF printing, the time limit and a launch that fails. options_serving gives the browser
 * a serve function that notes each requested url in a Served and answers only a few fixed pages.
 * That function holds a reference, so the Served must outlive the browser. Where it matters that
 * nothing remains, Leftovers is filled while the browser runs and checked after the scope holding
 * it has closed.
 */
#include "platform/linux/chromium_devtools.h"

#include "images/jpeg_encode.h"
#include "linux/browser_processes.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace tesmora::platform {
namespace {

// A loopback listener that only counts whether anyone connected.
class Listener {
 public:
  // The port is left at zero, so the kernel picks a free one and getsockname reads it back. The
  // socket does not block, which lets anyone_connected answer at once when nobody came.
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 16);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~Listener() { ::close(fd_); }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  // The kernel completes connections into the listen queue by itself, so a visitor is found even
  // if it came long before this call. Each call takes one connection off the queue, so asking
  // again is a new question and not a repeat.
  bool anyone_connected() const {
    int c = ::accept(fd_, nullptr, nullptr);
    if (c >= 0) ::close(c);
    return c >= 0;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// The mutex guards urls, which the serve function appends to. The picture must be set before the
// launch, because it is read without being changed afterwards.
struct Served {
  std::mutex mutex;
  std::vector<std::string> urls;
  std::string picture;  // served as picture.jpg, shown by picture.html
};

BrowserLaunchOptions options_serving(Served& served) {
  auto browser = linux_backend::make_chromium_devtools();
  auto options = browser->default_options();
  EXPECT_TRUE(options.ok()) << (options.ok() ? "" : options.error());
  BrowserLaunchOptions o = options.value();
  o.serve = [&served](const BrowserRequest& r) -> std::optional<BrowserResponse> {
    std::lock_guard lock(served.mutex);
    // Noted before the url is looked at, so refused requests are in the list as well.
    served.urls.push_back(r.url);
    if (r.url == "https://tesmora.invalid/page.html")
      return BrowserResponse{200, "text/html", "<html><head><title>Served</title></head><body>hi</body></html>", {}};
    if (r.url == "https://tesmora.invalid/data.txt")
      return BrowserResponse{200, "text/plain", "payload", {{"Access-Control-Allow-Origin", "*"}}};
    // The relative src in this page resolves to the picture.jpg answered just below, so the
    // picture too comes from the serve function.
    if (r.url == "https://tesmora.invalid/picture.html")
      return BrowserResponse{200, "text/html", "<html><body><img src=\"picture.jpg\" width=\"600\"></body></html>", {}};
    if (r.url == "https://tesmora.invalid/picture.jpg") return BrowserResponse{200, "image/jpeg", served.picture, {}};
    // No answer means the request is refused; it is not passed on to the network.
    return std::nullopt;
  };
  return o;
}

// The PDF of the tab's page, as its pieces come, joined.
struct Printed {
  Status status;
  std::string pdf;
  int pieces = 0;
};
// The sink returns an empty Status for each piece, which tells the printer to go on. The pieces
// are joined in the order they come.
Printed print_collecting(BrowserTab& tab, const Json& params) {
  Printed out;
  out.status = tab.print_to_pdf(params, [&](std::string_view piece) {
    out.pdf += piece;
    ++out.pieces;
    return Status{};
  });
  return out;
}

TEST(ChromiumDevtools, ServesFromInsideAndBlocksEverythingElse) {
  Listener listener;
  Served served;
  auto layer = linux_backend::make_chromium_devtools();
  // Declared outside the block, because it is asked about the browser after the tab and the
  // browser have been destroyed at the block's end.
  Leftovers leftovers;
  {
    auto browser = layer->launch(options_serving(served));
    ASSERT_TRUE(browser.ok()) << browser.error();
    leftovers.note(**browser);
    auto tab = (*browser)->new_tab();
    ASSERT_TRUE(tab.ok()) << tab.error();
    BrowserTab& t = **tab;

    ASSERT_TRUE(t.navigate("https://tesmora.invalid/page.html").ok());
    ASSERT_TRUE(t.wait_until_navigated().ok());
    auto title = t.evaluate("document.title", false);
    ASSERT_TRUE(title.ok()) << title.error();
    EXPECT_EQ(*title, "Served");

    // The second argument makes evaluate wait for the promise, so the text comes back and not the
    // promise itself.
    auto fetched = t.evaluate("fetch('https://tesmora.invalid/data.txt').then(r => r.text())", true);
    ASSERT_TRUE(fetched.ok()) << fetched.error();
    EXPECT_EQ(*fetched, "payload");

    auto blocked = t.navigate(listener.url());
    ASSERT_FALSE(blocked.ok());
    // This error says the browser itself stopped the request. A connection that was tried and
    // failed would carry another code.
    EXPECT_NE(blocked.error().find("ERR_BLOCKED_BY_CLIENT"), std::string::npos) << blocked.error();

    // Both outcomes of the fetch are turned into a string, so evaluate succeeds either way and the
    // value tells which one happened.
    auto refused = t.evaluate("fetch('" + listener.url() + "').then(() => 'reached', e => 'refused')", true);
    ASSERT_TRUE(refused.ok()) << refused.error();
    EXPECT_EQ(*refused, "refused");
    // The host is the one that serves pages, but the path is unknown: being on that host is not
    // enough.
    auto unknown = t.evaluate("fetch('https://tesmora.invalid/other').then(() => 'reached', e => 'refused')", true);
    EXPECT_EQ(unknown.value_or(Json()), "refused");
  }
  // Read together with the url check below: the request did come to the serve function, yet no
  // connection reached the listener.
  EXPECT_FALSE(listener.anyone_connected());
  leftovers.expect_none();
  std::lock_guard lock(served.mutex);
  EXPECT_NE(std::find(served.urls.begin(), served.urls.end(), listener.url()), served.urls.end());
}

TEST(ChromiumDevtools, EvaluateAnswersValuesAndErrors) {
  Served served;
  auto layer = linux_backend::make_chromium_devtools();
  auto browser = layer->launch(options_serving(served));
  ASSERT_TRUE(browser.ok()) << browser.error();
  auto tab = (*browser)->new_tab();
  ASSERT_TRUE(tab.ok()) << tab.error();
  struct Case {
    std::string expression;
    bool ok;
    Json value;
    std::string error_part;
  };
  std::vector<Case> cases{
      {"1 + 2", true, 3, ""},
      {"({a: [1, 'x']})", true, Json::parse(R"({"a":[1,"x"]})"), ""},
      {"undefined", true, Json(), ""},
      {"Promise.resolve('later')", true, "later", ""},
      {"Promise.reject('Failed to load pdf.js')", false, {}, "Failed to load pdf.js"},
      {"(() => { throw new Error('boom'); })()", false, {}, "boom"},
      {"this is not script", false, {}, "SyntaxError"},
  };
  // The wait for promises is on for each case, and plain values such as 1 + 2 pass through it
  // unchanged. undefined comes back as a null Json. For errors only a part is compared, as the
  // text around it comes from the browser.
  for (const auto& c : cases) {
    auto r = (*tab)->evaluate(c.expression, true);
    ASSERT_EQ(r.ok(), c.ok) << c.expression;
    if (c.ok) {
      EXPECT_EQ(*r, c.value) << c.expression;
    } else {
      EXPECT_NE(r.error().find(c.error_part), std::string::npos) << c.expression << ": " << r.error();
    }
  }
}

TEST(ChromiumDevtools, PrintsToPdf) {
  // A picture of noise too large for one piece of the stream; the printer
  // embeds the JPEG file as it is, so that PDF must hold its bytes unbroken.
  RgbaImage noise(1800, 1400);
  // A fixed seed gives the same picture on each run. The arithmetic wraps at 32 bits and the top
  // byte is used: the first step gives 1025555898, whose top byte is 61. Noise like this
  // compresses badly, which keeps the JPEG large.
  uint32_t seed = 7;
  for (uint8_t& byte : noise.pixels) {
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(seed >> 24);
  }
  Served served;
  served.picture = images::encode_jpeg(noise, 95).value();
  // Guards the premise of the last part: if the picture were 5242880 bytes or less, the PDF might
  // fit into a single piece and the joining would go untested.
  ASSERT_GT(served.picture.size(), std::size_t{5} << 20);
  auto layer = linux_backend::make_chromium_devtools();
  auto browser = layer->launch(options_serving(served));
  ASSERT_TRUE(browser.ok()) << browser.error();
  auto tab = (*browser)->new_tab();
  ASSERT_TRUE(tab.ok());
  ASSERT_TRUE((*tab)->navigate("https://tesmora.invalid/page.html").ok());
  ASSERT_TRUE((*tab)->wait_until_navigated().ok());
  Printed printed = print_collecting(**tab, {{"paperWidth", 8.27}, {"paperHeight", 11.69}, {"printBackground", true}});
  ASSERT_TRUE(printed.status.ok()) << printed.status.error();
  EXPECT_EQ(printed.pdf.substr(0, 5), "%PDF-");
  EXPECT_NE(printed.pdf.find("%%EOF"), std::string::npos);
  EXPECT_GE(printed.pieces, 1);
  // A sink that fails ends the print with its text.
  auto refused =
      (*tab)->print_to_pdf({{"printBackground", true}}, [](std::string_view) { return Status(err("disk full")); });
  ASSERT_FALSE(refused.ok());
  // The sink's own text comes back unchanged, with nothing put in front of it.
  EXPECT_EQ(refused.error(), "disk full");

  // A PDF of many pieces comes back whole.
  ASSERT_TRUE((*tab)->navigate("https://tesmora.invalid/picture.html").ok());
  ASSERT_TRUE((*tab)->wait_until_navigated().ok());
  Printed pictured = print_collecting(**tab, {{"printBackground", true}});
  ASSERT_TRUE(pictured.status.ok()) << pictured.status.error();
  // Without at least two pieces the next checks would say nothing about how pieces are joined.
  EXPECT_GE(pictured.pieces, 2);
  EXPECT_EQ(pictured.pdf.substr(0, 5), "%PDF-");
  // The search runs over the joined text, so a piece lost, repeated or out of order inside the
  // picture would break the run of bytes and fail here.
  EXPECT_NE(pictured.pdf.find(served.picture), std::string::npos) << "the picture's bytes, across the pieces";
  EXPECT_NE(pictured.pdf.rfind("%%EOF"), std::string::npos);
}

TEST(ChromiumDevtools, HardTimeOutKillsTheBrowser) {
  Served served;
  auto layer = linux_backend::make_chromium_devtools();
  auto options = options_serving(served);
  // Long enough for a start on a busy machine; the wait below outlasts it.
  options.timeout = std::chrono::seconds(15);
  Leftovers leftovers;
  {
    auto browser = layer->launch(options);
    ASSERT_TRUE(browser.ok()) << browser.error();
    leftovers.note(**browser);
    auto tab = (*browser)->new_tab();
    ASSERT_TRUE(tab.ok()) << tab.error();
    // This promise never settles, so nothing but the time limit can end the call.
    auto never = (*tab)->evaluate("new Promise(() => {})", true);
    ASSERT_FALSE(never.ok());
    // The message repeats the limit set above, so the two must be changed together.
    EXPECT_EQ(never.error(), "Browser timed out after 15 s");
    // After the limit the tab stays unusable: even a trivial expression gets an error instead of
    // waiting again.
    EXPECT_FALSE((*tab)->evaluate("1", false).ok());
  }
  // The clean-up must also hold for a browser that was killed: no process left and the profile
  // folder gone.
  leftovers.expect_none();
}

TEST(ChromiumDevtools, AMissingExecutableIsAnError) {
  auto layer = linux_backend::make_chromium_devtools();
  BrowserLaunchOptions options;
  // No serve function is set, as the launch fails before any page could ask for one.
  options.executable = "/nonexistent/chromium";
  auto browser = layer->launch(options);
  ASSERT_FALSE(browser.ok());
  EXPECT_NE(browser.error().find("Failed to start"), std::string::npos) << browser.error();
}

}  // namespace
}  // namespace tesmora::platform
