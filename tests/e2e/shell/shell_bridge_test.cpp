// The GTK shell's bridge, schemes and service operations, driven from the
// page of its real window. The program is the shell with scripted handlers
// (fixture_app), so every path can be reached, from any thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

#include "e2e/shell/page_driver.h"
#include "e2e/shell/x11_windows.h"
#include "support/temp_dir.h"

namespace tesmora::e2e {
namespace {

// Gives each test a PageDriver of its own on the fixture program, since GoogleTest builds a new
// fixture object per test. collect() and collected() share window.__events, which lives in the
// page: a reload drops both the lists and the listeners, and collect() has to be called again.
// Both work on the window the driver is currently switched to.
class ShellBridge : public ::testing::Test {
 protected:
  PageDriver page{TESMORA_SHELL_FIXTURE_PATH};

  // Collects the payloads of `event` in window.__events[event].
  void collect(const std::string& event) {
    // The driver appends its completion callback as the last script argument. Waiting for listen
    // to resolve means that an event emitted after collect() returns finds its listener in place.
    Json answer = page.driver().execute_async(R"(
      const [name, done] = arguments;
      window.__events = window.__events || {};
      window.__events[name] = [];
      window.__TESMORA__.listen(name, (e) => window.__events[name].push(e)).then(done, (e) => done('failed: ' + e));
    )",
                                              Json::array({event}));
    // A registered listener answers with its numeric id; a rejection arrives as a text starting
    // with "failed: " and ends up in the test's output.
    ASSERT_TRUE(answer.is_number()) << answer.dump();
  }
  Json collected(const std::string& event) {
    return page.driver().execute("return window.__events[arguments[0]];", Json::array({event}));
  }
};

// Covers both ways a call can end: a value returned unchanged, whether at once or from a worker,
// and a rejection whose exact text the page can show.
TEST_F(ShellBridge, CommandsAnswerWithValuesOrErrorTexts) {
  EXPECT_EQ(page.eval("return window.__TESMORA__.windowLabel;"), "main");
  // Mixes what a JSON round trip could damage: accented letters and a symbol, a fraction beside an
  // integer, null, a boolean and an empty object.
  Json nested = {{"text", "Stap één ✓"}, {"list", {1, 2.5, nullptr, true}}, {"inner", {{"a", Json::object()}}}};
  auto echo = page.call("echo", nested);
  ASSERT_TRUE(echo.resolved) << echo.error_message;
  EXPECT_EQ(echo.value, nested);

  auto later = page.call("answer_later", {{"value", "from a worker"}});
  ASSERT_TRUE(later.resolved) << later.error_message;
  EXPECT_EQ(later.value, "from a worker");

  EXPECT_EQ(page.call("caller").value, "main");

  // One rejected call: the command, its arguments and the full text the page must get.
  struct Case {
    const char* command;
    Json args;
    const char* text;
  };
  // The texts keep different causes apart: a handler's own error, a handler that ends without
  // answering, arguments of the wrong shape, a command the page may not use, an unknown command
  // and a refused link. Note that close is "not allowed" while the updater command is "not found".
  const std::vector<Case> rejections{
      {"fail", {{"message", "Project not found"}}, "Project not found"},
      {"drop", Json::object(), "Command drop ended without an answer"},
      {"echo", Json::array({1, 2}), "Invalid arguments for command echo"},
      {"plugin:window|set_size", {{"width", 10}, {"height", 10}}, "Command plugin:window|set_size not allowed by ACL"},
      {"plugin:window|close", Json::object(), "Command plugin:window|close not allowed by ACL"},
      {"plugin:updater|check", Json::object(), "Command plugin:updater|check not found"},
      {"plugin:opener|open_url", {{"url", "file:///etc/passwd"}}, "Not allowed to open url file:///etc/passwd"},
      {"plugin:opener|open_url",
       {{"url", "https://example.com"}, {"with", "firefox"}},
       "Not allowed to open url https://example.com with firefox"},
      {"plugin:window|set_always_on_top",
       {{"label", "main"}},
       "Invalid argument value for command plugin:window|set_always_on_top"},
      {"plugin:window|show", {{"label", "nobody"}}, "Window not found: nobody"},
  };
  for (const auto& c : rejections) {
    auto outcome = page.call(c.command, c.args);
    EXPECT_FALSE(outcome.resolved) << c.command;
    // The rejection must be a plain string, not an error object, so this is checked apart from the
    // wording.
    EXPECT_TRUE(outcome.error_is_text) << c.command;
    EXPECT_EQ(outcome.error_message, c.text) << c.command;
  }
}

// Answers that come long after their call, as a release of a shared guide
// does after half a minute of retries: from a worker, an error or a value,
// to a page that waited and to one that is gone. WebKit lets the script
// context of a call go after ten idle seconds, so the answers come later
// than that; the wait is a lower bound on time, not a race.
TEST_F(ShellBridge, AnswersLongAfterTheCallReachThePageOrNobody) {
  // The script returns true without awaiting the promise, since the call stays open until
  // answer_held names its key. The outcome is left in window.__late[key], either as { value } or
  // as { error }, for later scripts to read.
  const std::string hold = R"(
    const [key] = arguments;
    window.__late = window.__late || {};
    window.__TESMORA__.invoke('hold', { key }).then(
      (value) => { window.__late[key] = { value }; },
      (error) => { window.__late[key] = { error: String(error) }; });
    return true;)";
  // This call belongs to the document that the next statement reloads, so its answer will have no
  // page to go to.
  ASSERT_EQ(page.driver().execute(hold, Json::array({"gone"})), true);
  page.eval("window.__before = true; location.reload(); return true;");
  // The old document may still report itself complete just after the reload was asked for. Only a
  // new document lacks the __before mark, so both conditions are needed before going on.
  ASSERT_TRUE(
      page.wait_until("return document.readyState === 'complete' && !window.__before && !!window.__TESMORA__;"));
  // Held from the new document, which stays loaded until the answers come.
  for (const char* key : {"kept-error", "kept-value"}) ASSERT_EQ(page.driver().execute(hold, Json::array({key})), true);

  // Twelve seconds is past the ten idle seconds after which the script context can go.
  std::this_thread::sleep_for(std::chrono::seconds(12));
  const std::string answer = "The team folder is offline or unreachable. Wait until it syncs, then try again.";
  // The answer without a page goes first, so any harm it did would show in the two that follow.
  ASSERT_TRUE(page.call("answer_held", {{"key", "gone"}, {"message", answer}}).resolved);
  ASSERT_TRUE(page.call("answer_held", {{"key", "kept-error"}, {"message", answer}}).resolved);
  // With `ok` set, the held call resolves with `value`; the two before it reject with `message`.
  ASSERT_TRUE(page.call("answer_held", {{"key", "kept-value"}, {"ok", true}, {"value", {{"n", 1}}}}).resolved);
  ASSERT_TRUE(page.wait_until("return !!window.__late['kept-error'] && !!window.__late['kept-value'];"));
  EXPECT_EQ(page.eval("return window.__late['kept-error'];"), Json({{"error", answer}}));
  EXPECT_EQ(page.eval("return window.__late['kept-value'];"), Json({{"value", {{"n", 1}}}}));
  // An unset key reads as undefined, which `|| null` turns into null. A value here would mean that
  // the old page's answer had reached the new one.
  EXPECT_EQ(page.eval("return window.__late['gone'] || null;"), nullptr);
  // The program goes on answering.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(page.call("echo", {{"i", i}}).value, Json({{"i", i}}));
}

// Rounds of page calls of every kind at once: quick ones answered on the
// main thread, ones answered from workers, failing ones, events sent while
// replies are in flight, calls held and answered after their page was
// loaded anew or their window was closed, from two windows. The sanitizers
// end the program at the first fault they see, so every round must still be
// answered whole. TESMORA_BRIDGE_STRESS_SECONDS makes it run longer.
TEST_F(ShellBridge, RoundsOfCallsOfEveryKindAreAllAnsweredRightly) {
  const char* asked = std::getenv("TESMORA_BRIDGE_STRESS_SECONDS");
  // Unset gives 3 seconds and "30" gives 30. Text that is not a number makes atoi return 0, which
  // max raises to 1.
  const auto budget = std::chrono::seconds(asked ? std::max(1, std::atoi(asked)) : 3);
  collect("stress");
  // Fires `count` calls and resolves with the number answered wrongly.
  const std::string round = R"(
    const [count, salt, done] = arguments;
    const b = window.__TESMORA__;
    const calls = [];
    let wrong = 0;
    const expect = (promise, check) => calls.push(promise.then((v) => { if (!check(v, true)) wrong++; },
                                                               (e) => { if (!check(e, false)) wrong++; }));
    for (let i = 0; i < count; i++) {
      const text = 'Stap ' + i + ' ü ✓ ' + salt;
      switch (i % 7) {
        case 0: expect(b.invoke('echo', { text, i }), (v, ok) => ok && v.text === text && v.i === i); break;
        case 1: expect(b.invoke('fail', { message: text }), (e, ok) => !ok && e === text); break;
        case 2: expect(b.invoke('answer_later', { value: text }), (v, ok) => ok && v === text); break;
        case 3: expect(b.invoke('emit', { event: 'stress', payload: i }), (v, ok) => ok && v === null); break;
        case 4: b.invoke('hold', { key: salt + '-' + i }).catch(() => {}); break;
        case 5: expect(b.invoke('caller'), (v, ok) => ok && v === b.windowLabel); break;
        case 6: expect(b.invoke('no_such_command'), (e, ok) => !ok && e === 'Command no_such_command not found'); break;
      }
    }
    Promise.all(calls).then(() => done(wrong), (e) => done('failed: ' + e));
  )";
  // Handles do not tell which window they belong to, so each page is asked for its label. The
  // bridge is tested first because a window just opened may not have it yet. When no label
  // matches, the driver is left on the last window tried.
  auto switch_to = [&](const std::string& label) {
    for (const auto& handle : page.driver().window_handles()) {
      page.driver().switch_to_window(handle);
      if (page.eval("return window.__TESMORA__ && window.__TESMORA__.windowLabel;") == label) return true;
    }
    return false;
  };

  const auto end = std::chrono::steady_clock::now() + budget;
  int rounds = 0;
  // The time is checked only after a round, so at least one full round runs and the last may pass
  // the end time.
  do {
    ++rounds;
    const std::string salt = "r" + std::to_string(rounds);
    // 350 calls over seven kinds make 50 of each. The 50 held ones are left out of Promise.all:
    // they are answered only by the next statement, and waiting for them here would never finish.
    // The expected 0 is the number of wrong answers.
    ASSERT_EQ(page.driver().execute_async(round, Json::array({350, salt})), 0) << "round " << rounds;
    // The held calls answered, half with a value and half with an error.
    ASSERT_TRUE(page.call("answer_all_held").resolved);

    // Calls in flight while the page is loaded anew: their answers find no page.
    page.eval(
        "for (let i = 0; i < 60; i++) { window.__TESMORA__.invoke('answer_later', { value: i });"
        "window.__TESMORA__.invoke('hold', { key: 'gone-' + i }); } window.__old = true; location.reload();"
        "return true;");
    // As the old page may still look complete, the missing __old mark is what shows that the
    // reload happened.
    ASSERT_TRUE(page.wait_until("return document.readyState === 'complete' && !window.__old && !!window.__TESMORA__;"));
    // Answers the 60 "gone-" calls, whose document no longer exists.
    ASSERT_TRUE(page.call("answer_all_held").resolved);
    // The reload removed the listener and its list. Because the list starts empty again in every
    // round, the count after the loop covers only events that arrive after the last reload, such
    // as the 10 sent by the widget's round.
    collect("stress");

    // A second window whose page calls, then goes while its calls wait.
    ASSERT_TRUE(page.call("open_widget").resolved);
    // From here page calls run in the widget, until the driver is switched back.
    ASSERT_TRUE(switch_to("widget"));
    ASSERT_TRUE(page.wait_until("return document.readyState === 'complete';"));
    // 70 calls make 10 of each kind. The added "w" keeps held keys apart: "r1w-4" from the widget,
    // "r1-4" from the main page.
    ASSERT_EQ(page.driver().execute_async(round, Json::array({70, salt + "w"})), 0) << "widget round " << rounds;
    // The driver has to leave the widget before it is destroyed, or the following calls would have
    // no page to run in.
    ASSERT_TRUE(switch_to("main"));
    ASSERT_TRUE(page.call("window_op", {{"label", "widget"}, {"op", "destroy"}}).resolved);
    // The widget's 10 held calls are answered only now, after their window has gone.
    ASSERT_TRUE(page.call("answer_all_held").resolved);
  } while (std::chrono::steady_clock::now() < end);

  // Still whole: the events came, and calls are answered.
  EXPECT_GT(collected("stress").size(), 0u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(page.call("echo", {{"i", i}}).value, Json({{"i", i}}));
  std::cerr << rounds << " rounds\n";
}

// Links that pass the check are recorded by the fixture and can be read back through opened_links,
// in the order they were asked for.
TEST_F(ShellBridge, ServiceOperationsAnswer) {
  EXPECT_EQ(page.call("plugin:app|version").value, "1.0.0");
  EXPECT_EQ(page.call("plugin:app|name").value, "Tesmora");
  EXPECT_TRUE(page.call("plugin:opener|open_url", {{"url", "https://tesmora.example/docs"}}).resolved);
  EXPECT_TRUE(page.call("plugin:opener|open_url", {{"url", "mailto:help@tesmora.example"}}).resolved);
  EXPECT_EQ(page.call("opened_links").value,
            Json::array({"https://tesmora.example/docs", "mailto:help@tesmora.example"}));
}

// Follows one listener from registration to removal, then checks that malformed event names are
// refused on both the sending and the listening side.
TEST_F(ShellBridge, EventsReachListenersFromAnyThreadUntilRemoved) {
  collect("ping");
  // The sentinel listener later proves an absence: its event is sent after the unwanted ping, so
  // its arrival marks the moment when the ping would have been seen.
  collect("sentinel");
  ASSERT_TRUE(page.call("emit", {{"event", "ping"}, {"payload", {{"n", 1}, {"text", "ü"}}}}).resolved);
  ASSERT_TRUE(page.wait_until("return window.__events.ping.length === 1;"));
  Json first = collected("ping")[0];
  EXPECT_EQ(first["event"], "ping");
  // The event carries its listener's id, which unlisten needs below.
  EXPECT_TRUE(first["id"].is_number());
  EXPECT_EQ(first["payload"], Json({{"n", 1}, {"text", "ü"}}));

  // Once the listener is removed, no event of that name follows.
  Json removed = page.driver().execute_async(
      "const [id, done] = arguments; window.__TESMORA__.unlisten('ping', id).then(() => done(true), done);",
      Json::array({first["id"]}));
  EXPECT_EQ(removed, true);
  ASSERT_TRUE(page.call("emit", {{"event", "ping"}, {"payload", 2}}).resolved);
  ASSERT_TRUE(page.call("emit", {{"event", "sentinel"}, {"payload", nullptr}}).resolved);
  // Waiting for the sentinel avoids a fixed pause. This relies on events reaching the page in the
  // order they were sent.
  ASSERT_TRUE(page.wait_until("return window.__events.sentinel.length === 1;"));
  // Still the first ping alone; the one with payload 2 was not delivered.
  EXPECT_EQ(collected("ping").size(), 1u);

  // The emit handler and the listen command check names separately, so each has its own error
  // text.
  auto bad = page.call("emit", {{"event", "no spaces"}, {"payload", 1}});
  EXPECT_EQ(bad.error_message, "Invalid event name: no spaces");
  auto bad_listen = page.call("plugin:event|listen", {{"event", "a b"}, {"handler", 9}});
  EXPECT_EQ(bad_listen.error_message, "Invalid argument event for command plugin:event|listen");
}

// Walks the widget through its life: made hidden, shown from the main page, moved from its own
// page, then hidden and destroyed from the main page. What a command may do depends on the calling
// window, so the order of driver switches matters throughout.
TEST_F(ShellBridge, WindowsByLabelFromThePageAndFromWorkers) {
  auto opened = page.call("open_widget");
  ASSERT_TRUE(opened.resolved) << opened.error_message;
  EXPECT_EQ(page.call("plugin:window|get_all_windows").value, Json::array({"main", "widget"}));
  // A new widget starts hidden, so the later `true` can only come from the show call.
  EXPECT_EQ(page.call("window_state", {{"label", "widget"}}).value["visible"], false);

  EXPECT_TRUE(page.call("plugin:window|show", {{"label", "widget"}}).resolved);
  EXPECT_TRUE(page.call("plugin:window|set_always_on_top", {{"label", "widget"}, {"value", true}}).resolved);
  EXPECT_EQ(page.call("window_state", {{"label", "widget"}}).value["visible"], true);

  // The widget's own page: what it may and may not call.
  auto handles = page.driver().window_handles();
  // Exactly two handles are needed for the search below to end on the widget.
  ASSERT_EQ(handles.size(), 2u);
  for (const auto& handle : handles) {
    page.driver().switch_to_window(handle);
    if (page.eval("return window.__TESMORA__ && window.__TESMORA__.windowLabel;") == "widget") break;
  }
  ASSERT_TRUE(page.wait_until("return document.readyState === 'complete';"));
  // Confirms that the search found the widget before its permissions are tested.
  EXPECT_EQ(page.call("caller").value, "widget");
  auto monitor = page.call("plugin:window|primary_monitor");
  ASSERT_TRUE(monitor.resolved) << monitor.error_message;
  EXPECT_EQ(monitor.value["width"], 1920);
  EXPECT_EQ(monitor.value["height"], 1080);
  EXPECT_EQ(monitor.value["scaleFactor"], 1.0);
  // No label is given, so the call acts on the caller's own window. The place leaves 40 px at the
  // right and bottom: 1920 - 240 - 40 = 1640 and 1080 - 60 - 40 = 980.
  EXPECT_TRUE(page.call("plugin:window|set_position", {{"x", 1640}, {"y", 980}}).resolved);
  // The main page was allowed this same command above, which shows that permission goes by window
  // and not by command alone.
  EXPECT_EQ(page.call("plugin:window|get_all_windows").error_message,
            "Command plugin:window|get_all_windows not allowed by ACL");
  EXPECT_EQ(page.call("plugin:window|hide").error_message, "Command plugin:window|hide not allowed by ACL");

  X11Desktop desktop(page.session().display());
  // Asks the X server as well, so the result does not rest on the program's own report.
  ASSERT_TRUE(eventually([&] { return desktop.shown_windows("Tesmora Recorder").size() == 1; }));
  // A window that cannot be resized keeps the size it was made with.
  auto widget = desktop.shown_windows("Tesmora Recorder").front();
  // Moving a window takes effect some time after the command has answered, hence the polling.
  EXPECT_TRUE(eventually([&] {
    return desktop.geometry(widget.id) == Geometry{1640, 980, 240, 60};
  })) << desktop.geometry(widget.id).value_or(Geometry{});

  // Back in "main": hide and destroy the widget from a worker thread.
  for (const auto& handle : handles) {
    // The widget may neither hide itself nor list the windows, so the rest needs the main page.
    page.driver().switch_to_window(handle);
    if (page.eval("return window.__TESMORA__.windowLabel;") == "main") break;
  }
  EXPECT_TRUE(page.call("plugin:window|hide", {{"label", "widget"}}).resolved);
  EXPECT_TRUE(eventually([&] { return desktop.shown_windows("Tesmora Recorder").empty(); }));
  EXPECT_TRUE(page.call("window_op", {{"label", "widget"}, {"op", "destroy"}}).resolved);
  // Checked after the destroy: the label has left the list, and asking for its state is now an
  // error.
  EXPECT_EQ(page.call("plugin:window|get_all_windows").value, Json::array({"main"}));
  EXPECT_EQ(page.call("window_state", {{"label", "widget"}}).error_message, "no such window");
}

// Compares focus as the X server sees it with what the program was told, then has the handler
// refuse a close request.
TEST_F(ShellBridge, FocusChangesAndCloseRequestsReachTheHandler) {
  X11Desktop desktop(page.session().display());
  ASSERT_TRUE(eventually([&] { return desktop.shown_windows("Tesmora").size() == 1; }));
  auto main_window = desktop.shown_windows("Tesmora").front().id;
  ASSERT_TRUE(page.call("window_op", {{"op", "set_focus"}}).resolved);
  // The X server and the program learn of a focus change at different times, so each is polled on
  // its own. Taking the focus away before both agree could lose one of the expected events.
  ASSERT_TRUE(eventually([&] { return desktop.focused_window() == main_window; }));
  ASSERT_TRUE(eventually([&] { return page.call("window_state").value["focused"] == true; }));

  // Moves the focus off the program's window from outside, which must reach the handler as a loss.
  desktop.take_focus();
  ASSERT_TRUE(eventually([&] { return page.call("window_state").value["focused"] == false; }));
  ASSERT_TRUE(page.call("window_op", {{"op", "set_focus"}}).resolved);
  ASSERT_TRUE(eventually([&] { return page.call("window_state").value["focused"] == true; }));

  Json focus_events = Json::array();
  for (const auto& event : page.call("window_events").value) {
    if (event["kind"] == "focus") focus_events.push_back(event["focused"]);
  }
  // The steps above cause at least a gain, a loss and a gain. Startup may add others in front, so
  // only the last two are compared: false, then true.
  ASSERT_GE(focus_events.size(), 3u);
  EXPECT_EQ(focus_events[focus_events.size() - 1], true);
  EXPECT_EQ(focus_events[focus_events.size() - 2], false);

  // A close the handler refuses leaves the window open and the page running.
  collect("close_refused");
  // Has to be set before the request, or the close would go through. The listener above is also in
  // place by then.
  ASSERT_TRUE(page.call("refuse_close", {{"on", true}}).resolved);
  desktop.request_close(main_window);
  ASSERT_TRUE(page.wait_until("return window.__events.close_refused.length === 1;"));
  EXPECT_EQ(collected("close_refused")[0]["payload"]["label"], "main");
  // The event shows that the handler was asked; the window and the answered echo show that its
  // refusal was obeyed.
  EXPECT_EQ(desktop.shown_windows("Tesmora").size(), 1u);
  EXPECT_TRUE(page.call("echo").resolved);
}

// Tries to leave the page by address, by popup and by link. The first two must have no effect, and
// the link must be handed to the system.
TEST_F(ShellBridge, PagesStayOnTheirOwnScheme) {
  // The mark lives in this document only, so finding it later proves that no navigation or reload
  // took place.
  page.eval("window.__marker = 1;");
  page.eval("location.href = 'https://example.com/elsewhere';");
  page.eval("location.href = 'file:///etc/passwd';");
  // window.open returns null when no window was made.
  EXPECT_EQ(page.eval("return window.open('https://example.com/popup');"), nullptr);
  // The page is still the same document, with the bridge working.
  EXPECT_TRUE(page.call("echo").resolved);
  // The address alone would also match after a reload; the mark rules that out.
  EXPECT_EQ(page.eval("return [location.href, window.__marker];"), Json::array({"tesmora://localhost/index.html", 1}));

  // A link opened in a new window goes to the system's handler instead.
  page.eval(R"(
    const a = document.createElement('a');
    a.id = 'outside'; a.href = 'https://tesmora.example/release-notes'; a.target = '_blank'; a.textContent = 'notes';
    document.body.appendChild(a);
  )");
  std::string link = page.driver().find_element("#outside");
  ASSERT_FALSE(link.empty());
  page.driver().click(link);
  // The link is handed over after the click has returned, so the list is polled. It holds one
  // entry, which also shows that the blocked attempts above were not passed to the system.
  ASSERT_TRUE(eventually([&] { return page.call("opened_links").value.size() == 1; }));
  EXPECT_EQ(page.call("opened_links").value, Json::array({"https://tesmora.example/release-notes"}));
  EXPECT_EQ(page.eval("return location.href;"), "tesmora://localhost/index.html");
  // Opening the link made no second window in the program.
  EXPECT_EQ(page.driver().window_handles().size(), 1u);
}

// Checks what page scripts can reach and change, then tries what the content policy forbids.
TEST_F(ShellBridge, ThePageSeesOnlyTheBridgeObjectUnderItsPolicy) {
  // The message handler lives in the shell's own script world.
  EXPECT_EQ(page.eval("return typeof (window.webkit && window.webkit.messageHandlers && "
                      "window.webkit.messageHandlers.tesmora);"),
            "undefined");
  // The assignment has no effect: had null been stored, reading `invoke` from it would throw.
  EXPECT_EQ(page.eval("window.__TESMORA__ = null; return typeof window.__TESMORA__.invoke;"), "function");
  // Slashes are encoded too, as %2F, so the whole path travels as a single URL segment.
  EXPECT_EQ(page.eval("return window.__TESMORA__.convertFileSrc('/home/a b/x.png');"),
            "asset://localhost/%2Fhome%2Fa%20b%2Fx.png");

  // No inline or injected scripts, no eval, no remote connections; inline styles apply.
  Json checks = page.driver().execute_async(R"(
    const done = arguments[0];
    const script = document.createElement('script');
    script.textContent = 'window.__inline = true;';
    document.head.appendChild(script);
    let evaluated = false;
    try { eval('1'); evaluated = true; } catch (_) {}
    const box = document.createElement('div');
    box.style.width = '123px';
    document.body.appendChild(box);
    fetch('https://example.com/').then(() => 'fetched', () => 'blocked').then((remote) =>
      done({ inline: window.__inline === true, evaluated, remote, width: box.getBoundingClientRect().width }));
  )");
  // An inline script runs as it is appended, so the flag would already be set when the results are
  // gathered.
  EXPECT_EQ(checks["inline"], false);
  // A blocked eval throws before the next assignment, which leaves `evaluated` false.
  EXPECT_EQ(checks["evaluated"], false);
  EXPECT_EQ(checks["remote"], "blocked");
  // The laid-out width is measured, which shows that the style took effect and was not merely
  // stored.
  EXPECT_EQ(checks["width"], 123);
}

// Sets up one allowed folder beside a forbidden one under the same parent, then asks for files in
// both, directly and by a detour.
TEST_F(ShellBridge, TheAssetSchemeServesOnlyAllowedFiles) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "storage");
  std::filesystem::create_directories(dir / "other");
  std::ofstream(dir / "storage" / "note.txt") << "inside";
  std::ofstream(dir / "other" / "secret.txt") << "outside";
  // The new name has a space, so the image test below also covers an encoded path.
  std::filesystem::copy_file(std::string(TESMORA_SOURCE_DIR) + "/tests/e2e/fixture-page/favicon.png",
                             dir / "storage" / "shot 1.png");
  // Only "storage" is allowed; "other" exists but is left out. This has to come before the first
  // fetch.
  ASSERT_TRUE(page.call("set_asset_roots", {{"roots", {(dir / "storage").string()}}}).resolved);

  // Gives [status, body] for any HTTP answer and ['failed', text] when fetch itself rejects, so a
  // refusal by the scheme differs from a request that got no answer.
  auto fetch = [&](const std::filesystem::path& path, const std::string& query) {
    return page.driver().execute_async(R"(
      const [path, query, done] = arguments;
      fetch(window.__TESMORA__.convertFileSrc(path) + query)
        .then(async (r) => done([r.status, await r.text()]), (e) => done(['failed', String(e)]));
    )",
                                       Json::array({path.string(), query}));
  };
  EXPECT_EQ(fetch(dir / "storage" / "note.txt", ""), Json::array({200, "inside"}));
  // The query takes no part in finding the file, so a page can vary it to get past a cached copy.
  EXPECT_EQ(fetch(dir / "storage" / "note.txt", "?t=1700000000"), Json::array({200, "inside"}));
  // A missing file in the allowed folder gives 404, while an existing one outside gives 403.
  EXPECT_EQ(fetch(dir / "storage" / "gone.txt", ""), Json::array({404, "Not found"}));
  EXPECT_EQ(fetch(dir / "other" / "secret.txt", ""), Json::array({403, "Forbidden"}));
  // The path begins with the allowed folder, so comparing its start would let it through; ".." has
  // to be resolved first. Path joining keeps the "..", and the encoded slashes stop the URL parser
  // from removing it.
  EXPECT_EQ(fetch(dir / "storage" / ".." / "other" / "secret.txt", ""), Json::array({403, "Forbidden"}));

  Json width = page.driver().execute_async(R"(
    const [path, done] = arguments;
    const img = new Image();
    img.onload = () => done(img.naturalWidth);
    img.onerror = () => done('failed');
    img.src = window.__TESMORA__.convertFileSrc(path) + '?t=2';
  )",
                                           Json::array({(dir / "storage" / "shot 1.png").string()}));
  // The natural width is known only after decoding, so 32 shows that the binary data arrived
  // intact.
  EXPECT_EQ(width, 32);
}

// Splits each dialog into three steps, because the page's call stays open while the dialog is up:
// start() makes the call, answer() completes the dialog from the program's side, and result()
// collects what the page received.
TEST_F(ShellBridge, FileDialogsAnswerWithTheChosenPaths) {
  test::TempDir dir;
  std::ofstream(dir / "template.png") << "png";
  // Keeps the promise in window.__dialog without waiting for it; waiting would block the driver
  // before the dialog could be answered. A rejection becomes { failure }, so result() can return
  // either outcome.
  auto start = [&](const std::string& operation, const Json& args) {
    page.driver().execute(R"(
      const [op, args] = arguments;
      window.__dialog = window.__TESMORA__.invoke(op, args).then((v) => ({ value: v }), (e) => ({ failure: e }));
    )",
                          Json::array({operation, args}));
  };
  // The callback is the only argument here, so it is passed straight to then(). A driver error,
  // such as a script that timed out, is added as a test failure with its own text.
  auto result = [&] {
    Json answer = page.driver().execute_async("window.__dialog.then(arguments[0]);");
    if (const auto& error = page.driver().last_error()) ADD_FAILURE() << error->error << ": " << error->message;
    return answer;
  };
  // The dialog may not be up yet when this is called, so the request repeats until one reports
  // itself answered. The last reply is returned, with the dialog's title, filters and modal state
  // for the test to check.
  auto answer = [&](const std::string& path) {
    Json seen = nullptr;
    eventually([&] {
      seen = page.call("answer_dialog", {{"path", path}}).value;
      return seen.is_object() && seen["answered"] == true;
    });
    return seen;
  };

  start("plugin:dialog|open",
        {{"options", {{"title", "Choose a template"}, {"filters", {{{"name", "Images"}, {"extensions", {"png"}}}}}}}});
  // The reply describes the dialog as it was built, which shows that the page's options reached
  // it.
  Json seen = answer((dir / "template.png").string());
  EXPECT_EQ(seen["title"], "Choose a template");
  EXPECT_EQ(seen["modal"], true);
  EXPECT_EQ(seen["filters"], Json::array({"Images"}));
  EXPECT_EQ(result(), Json({{"value", (dir / "template.png").string()}}));

  // The file does not exist: a save dialog may name a new one.
  start("plugin:dialog|save", {{"options", {{"defaultPath", "guide.docx"}}}});
  answer((dir / "guide.docx").string());
  EXPECT_EQ(result(), Json({{"value", (dir / "guide.docx").string()}}));

  start("plugin:dialog|open", {{"options", {{"directory", true}}}});
  // An empty path gives the page null as a value, not a failure.
  answer("");
  EXPECT_EQ(result(), Json({{"value", nullptr}}));

  // A title that is not text is refused before any dialog opens, so result() is called without
  // answer().
  start("plugin:dialog|open", {{"options", {{"title", 5}}}});
  EXPECT_EQ(result(), Json({{"failure", "Invalid dialog option title"}}));
}

}  // namespace
}  // namespace tesmora::e2e
