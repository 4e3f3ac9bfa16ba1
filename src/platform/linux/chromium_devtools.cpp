/*
 * Starts Chromium as a child process and drives it with DevTools commands, answering the browser's
 * paused requests from the caller's handler. A launch fills one Session with the process first and
 * then the connection on its descriptor; the browser and its tabs share that Session, so it lives
 * until the last of them is gone. Commands for a page carry the tab's session id, while those
 * without one address the browser itself. Navigation takes two steps, navigate() and then
 * wait_until_navigated(), and PDFs are streamed to a sink in pieces.
 */
#include "platform/linux/chromium_devtools.h"

#include <unistd.h>

#include <exception>

#include "platform/linux/chromium_process.h"
#include "platform/linux/devtools_connection.h"
#include "platform/linux/json_members.h"
#include "util/base64.h"

namespace tesmora::platform::linux_backend {

namespace {

using Clock = DevtoolsConnection::Clock;

// How long a closing browser or tab is given before it is killed.
constexpr auto kCloseGrace = std::chrono::seconds(5);

// Picks the most readable form: a thrown string as it is, then the description (for an Error, its
// message and stack), then another value as JSON, so a null without a description reads "null".
// The general text is the last resort.
std::string exception_text(const Json& details) {
  if (auto e = details.find("exception"); e != details.end() && e->is_object()) {
    if (auto v = e->find("value"); v != e->end() && v->is_string()) return v->get<std::string>();
    if (auto d = e->find("description"); d != e->end() && d->is_string()) return d->get<std::string>();
    if (auto v = e->find("value"); v != e->end()) return v->dump();
  }
  return details.value("text", std::string("Script failed"));
}

// The process and the pipe, shared by a browser and its tabs.
struct Session {
  // Declared before the connection and so destroyed after it: the connection uses this process's
  // descriptor and a callback that kills it.
  std::optional<ChromiumProcess> process;
  std::unique_ptr<DevtoolsConnection> connection;
  BrowserRequestHandler serve;

  void answer_request(const DevtoolsEvent& event);
  Result<Json> call(std::string_view method, Json params, std::string_view session = {}) {
    if (!connection) return err("Browser closed");
    return connection->call(method, std::move(params), session);
  }
};

// A paused request holds up its page until it is answered, so both outcomes send a reply, to the
// session the event came from. Without a handler, or when it returns nothing or throws a
// std::exception, the request is refused. Replies go out with send(), not call(), because this
// runs inside the connection's event callback.
void Session::answer_request(const DevtoolsEvent& event) {
  const Json& p = event.params;
  std::string id = p.value("requestId", std::string());
  BrowserRequest request;
  if (auto r = p.find("request"); r != p.end() && r->is_object()) {
    request.url = r->value("url", std::string());
    request.method = r->value("method", std::string());
  }
  request.resource_type = p.value("resourceType", std::string());

  std::optional<BrowserResponse> response;
  if (serve) {
    try {
      response = serve(request);
    } catch (const std::exception&) {
      response.reset();
    }
  }
  if (!response) {
    connection->send("Fetch.failRequest", {{"requestId", id}, {"errorReason", "BlockedByClient"}}, event.session);
    return;
  }
  Json headers = Json::array();
  if (!response->content_type.empty()) headers.push_back({{"name", "Content-Type"}, {"value", response->content_type}});
  for (auto& [name, value] : response->headers) headers.push_back({{"name", name}, {"value", value}});
  connection->send("Fetch.fulfillRequest",
                   {{"requestId", id},
                    {"responseCode", response->status},
                    {"responseHeaders", std::move(headers)},
                    {"body", base64_encode(response->body)}},
                   event.session);
}

class ChromiumTab final : public BrowserTab {
 public:
  ChromiumTab(std::shared_ptr<Session> session, std::string target, std::string session_id)
      : session_(std::move(session)), target_(std::move(target)), session_id_(std::move(session_id)) {}

  // Closing is best effort: it is skipped on a failed connection, its result is dropped, and it
  // has a deadline of its own.
  ~ChromiumTab() override {
    auto& c = session_->connection;
    if (c && !c->failure())
      (void)c->call("Target.closeTarget", {{"targetId", target_}}, {}, Clock::now() + kCloseGrace);
  }

  Status navigate(std::string_view url) override {
    if (!session_->connection) return err("Browser closed");
    // Registered before the command is sent; otherwise a fast page could stop loading before
    // anything listened for the event.
    auto expectation = session_->connection->expect_event("Page.frameStoppedLoading", session_id_);
    Json r = TRY(session_->call("Page.navigate", {{"url", url}}, session_id_));
    // A failed navigation, such as an unresolved host, still comes back as a successful command,
    // with the reason in errorText.
    if (auto e = r.find("errorText"); e != r.end() && e->is_string() && !e->get<std::string>().empty())
      return err(e->get<std::string>());
    pending_ = std::move(expectation);
    return {};
  }

  Status wait_until_navigated() override {
    if (!pending_) return {};
    // Taken out before waiting, so a further call returns at once even when this wait fails.
    auto expectation = std::move(pending_);
    pending_.reset();
    TRY(session_->connection->wait(expectation));
    return {};
  }

  Result<Json> evaluate(std::string_view expression, bool await_promise) override {
    Json r = TRY(session_->call("Runtime.evaluate",
                                {{"expression", expression}, {"awaitPromise", await_promise}, {"returnByValue", true}},
                                session_id_));
    // Checked before the result, because a script that throws yields both members.
    if (auto d = r.find("exceptionDetails"); d != r.end()) return err(exception_text(*d));
    if (auto res = r.find("result"); res != r.end() && res->is_object()) {
      if (auto v = res->find("value"); v != res->end()) return Json(*v);
    }
    // An undefined result has no value member and becomes JSON null.
    return Json();
  }

  Status set_default_background_color(int red, int green, int blue, double alpha) override {
    TRY(session_->call("Emulation.setDefaultBackgroundColorOverride",
                       {{"color", {{"r", red}, {"g", green}, {"b", blue}, {"a", alpha}}}}, session_id_));
    return {};
  }

  Status print_to_pdf(const Json& params, const std::function<Status(std::string_view)>& sink) override {
    // As a stream read a piece at a time: in one answer, a PDF of 160 MB
    // came as 215 MB of Base64 text inside one message, held several times.
    Json streamed = params;
    // Replaces any transfer mode the caller put in `params`, since the code below needs a stream
    // handle.
    streamed["transferMode"] = "ReturnAsStream";
    Json r = TRY(session_->call("Page.printToPDF", streamed, session_id_));
    auto handle = r.find("stream");
    if (handle == r.end() || !handle->is_string()) return err("The browser answered no PDF");
    const std::string stream = handle->get<std::string>();
    // The status is held back rather than returned at once, so the browser's stream is closed even
    // when reading or the sink fails.
    Status read = read_stream(stream, sink);
    (void)session_->call("IO.close", {{"handle", stream}}, session_id_);
    return read;
  }

 private:
  // Each piece is megabytes of Base64 inside one message: it is read where
  // it lies in the message's text and decoded into a buffer kept from piece
  // to piece, instead of parsed and decoded into fresh memory each time.
  Status read_stream(const std::string& stream, const std::function<Status(std::string_view)>& sink) {
    // A full piece of 4,194,304 bytes arrives as 5,592,408 Base64 characters.
    constexpr int kPieceBytes = 4 * 1024 * 1024;
    // The views below point into these buffers, which the next round reuses, so the sink must use
    // or copy its data before it returns.
    std::string answer, decoded;
    for (;;) {
      if (!session_->connection) return err("Browser closed");
      const std::string_view piece = TRY(session_->connection->call_keeping_text(
          "IO.read", {{"handle", stream}, {"size", kPieceBytes}}, session_id_, answer));
      std::optional<std::string_view> data;
      bool base64 = false, eof = false;
      // Values arrive as raw JSON text: booleans are compared as words, and `data` still has its
      // quotes.
      visit_json_members(piece, [&](std::string_view key, std::string_view value) {
        if (key == "data") data = value;
        if (key == "base64Encoded") base64 = value == "true";
        if (key == "eof") eof = value == "true";
        return true;
      });
      if (!data) return err("The browser answered no PDF");
      // Declared outside the branch because `text` may point into it until the sink has run.
      std::string unescaped;
      std::optional<std::string_view> text = plain_json_string(*data);
      // No view means the string cannot be used where it lies, so this piece goes through the full
      // parser.
      if (!text) {
        const Json parsed = Json::parse(*data, nullptr, false);
        if (!parsed.is_string()) return err("The browser answered no PDF");
        unescaped = parsed.get<std::string>();
        text = unescaped;
      }
      if (base64) {
        if (!base64_decode_into(*text, decoded)) return err("The browser answered no PDF");
        TRY(sink(decoded));
      } else {
        TRY(sink(*text));
      }
      // Tested after the sink has run, as the last piece can carry both data and the end mark.
      if (eof) return {};
    }
  }

  std::shared_ptr<Session> session_;
  std::string target_;
  std::string session_id_;
  DevtoolsConnection::Expectation pending_;
};

class ChromiumBrowser final : public Browser {
 public:
  explicit ChromiumBrowser(std::shared_ptr<Session> session) : session_(std::move(session)) {}

  // Goes from polite to forceful: ask the browser to close, stop the connection, then end the
  // process within the grace time. The process must exist here, which holds because launch() fills
  // it before making the browser.
  ~ChromiumBrowser() override {
    auto& c = session_->connection;
    if (c && !c->failure()) (void)c->call("Browser.close", Json::object(), {}, Clock::now() + kCloseGrace);
    if (c) c->stop();
    session_->process->terminate(kCloseGrace);
  }

  Result<std::unique_ptr<BrowserTab>> new_tab() override {
    Json created = TRY(session_->call("Target.createTarget", {{"url", "about:blank"}}));
    std::string target = created.value("targetId", std::string());
    // Flattened sessions share the one connection, with each message naming its session id.
    Json attached = TRY(session_->call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}}));
    std::string session_id = attached.value("sessionId", std::string());
    // Made before Page.enable, so that if that call fails the tab's destructor closes the target.
    // Page.enable is what makes the page send the loading event navigate() relies on.
    auto tab = std::make_unique<ChromiumTab>(session_, target, session_id);
    TRY(session_->call("Page.enable", Json::object(), session_id));
    return std::unique_ptr<BrowserTab>(std::move(tab));
  }

  int process_id() const override { return session_->process ? session_->process->pid() : 0; }

 private:
  std::shared_ptr<Session> session_;
};

class ChromiumDevtools final : public HeadlessBrowser {
 public:
  // Fails when the executable is absent or may not be run, so callers learn this before any
  // launch.
  Result<BrowserLaunchOptions> default_options() const override {
    BrowserLaunchOptions options;
    options.executable = kChromiumExecutable;
    options.headless = true;
    options.timeout = std::chrono::seconds(120);
    if (::access(kChromiumExecutable, X_OK) != 0)
      return err(std::string("Chromium was not found at ") + kChromiumExecutable);
    return options;
  }

  Result<std::unique_ptr<Browser>> launch(BrowserLaunchOptions options) override {
    // Without these the browser waits on the network it does not have.
    std::vector<std::string> switches{"--disable-gpu", "--no-first-run", "--disable-background-networking",
                                      "--disable-component-update", "--disable-sync",
                                      // Nothing resolves, IP literals included: the
                                      // browser's own speculative connections
                                      // never pass through request interception.
                                      "--host-resolver-rules=MAP * ~NOTFOUND"};
    if (options.headless) switches.insert(switches.begin(), "--headless");
    // Chromium refuses to run as root inside its sandbox.
    if (::geteuid() == 0) switches.push_back("--no-sandbox");

    auto session = std::make_shared<Session>();
    session->serve = std::move(options.serve);
    auto process = ChromiumProcess::spawn(options.executable, switches);
    if (!process) return err("Failed to start browser: " + process.error());
    session->process.emplace(std::move(*process));

    // One point in time for the connection, set just after the spawn and not renewed for each
    // command; with the default options it lies 120 seconds ahead.
    auto deadline = Clock::now() + options.timeout;
    std::string deadline_text =
        "Browser timed out after " +
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(options.timeout).count()) + " s";
    // The callbacks hold a plain pointer: a shared one would make the session own itself through
    // its connection and never be freed.
    Session* raw = session.get();
    session->connection = std::make_unique<DevtoolsConnection>(
        raw->process->fd(), deadline, deadline_text, [raw] { raw->process->kill_now(); },
        [raw](const DevtoolsEvent& event) {
          if (event.method == "Fetch.requestPaused") raw->answer_request(event);
        });
    // A browser whose start fails is still closed and reaped by ~ChromiumBrowser.
    auto browser = std::make_unique<ChromiumBrowser>(session);
    // Done before any tab exists, with a pattern that matches every URL, so that pages' requests
    // pause for answer_request().
    if (auto enabled = session->call("Fetch.enable", {{"patterns", Json::array({{{"urlPattern", "*"}}})}}); !enabled)
      return err("Failed to start browser: " + enabled.error());
    return std::unique_ptr<Browser>(std::move(browser));
  }
};

}  // namespace

// The object holds no state, so each launch gets a process and session of its own.
std::shared_ptr<HeadlessBrowser> make_chromium_devtools() { return std::make_shared<ChromiumDevtools>(); }

}  // namespace tesmora::platform::linux_backend
