// How fast the program comes up, as the user sees it on the screen: from
// launch to the main window mapped, to its first drawing by the page (the
// window no longer one flat colour) and to its drawing settled; and from the
// start of a recording to the capture widget drawn. Each run in a private X
// server, D-Bus session and set of folders; the program is started as the
// user starts it (no automation) for the launch figures.
//
// tesmora_startup_bench <path of tesmora> [runs]

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "e2e/shell/page_driver.h"
#include "e2e/shell/x11_windows.h"

namespace {

using namespace tesmora::e2e;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void pause_ms(long ms) {
  struct timespec t {
    ms / 1000, (ms % 1000) * 1'000'000
  };
  nanosleep(&t, nullptr);
}

// Polls every 5 ms, for at most 30 s.
bool poll(const std::function<bool()>& ready) {
  const auto end = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < end) {
    if (ready()) return true;
    pause_ms(5);
  }
  return false;
}

// A window's pixels, sampled every 4th pixel: is it more than one colour?
bool drawn(X11Desktop& desktop, unsigned long window) {
  auto where = desktop.geometry(window);
  if (!where) return false;
  auto pixels = desktop.capture(*where);
  if (!pixels || pixels->width == 0) return false;
  const auto first = pixels->at(0, 0);
  int differing = 0;
  for (uint32_t y = 0; y < pixels->height; y += 4) {
    for (uint32_t x = 0; x < pixels->width; x += 4) {
      const auto p = pixels->at(x, y);
      if (std::abs(p.r - first.r) + std::abs(p.g - first.g) + std::abs(p.b - first.b) > 24) ++differing;
    }
  }
  return differing > 50;
}

// A checksum of what a window shows, for telling when it stops changing.
uint64_t looks(X11Desktop& desktop, unsigned long window) {
  auto where = desktop.geometry(window);
  if (!where) return 0;
  auto pixels = desktop.capture(*where);
  if (!pixels) return 0;
  uint64_t sum = 1469598103934665603ull;
  for (uint8_t byte : pixels->pixels) sum = (sum ^ byte) * 1099511628211ull;
  return sum;
}

struct LaunchFigures {
  double mapped = 0, first_paint = 0, settled = 0;
};

std::optional<LaunchFigures> measure_launch(const std::string& binary) {
  DesktopSession session;
  X11Desktop desktop(session.display());
  const auto start = Clock::now();
  Process program({binary}, session.env());
  LaunchFigures figures;
  unsigned long window = 0;
  if (!poll([&] {
        auto shown = desktop.shown_windows("Tesmora");
        if (shown.empty()) return false;
        window = shown.front().id;
        return true;
      })) {
    return std::nullopt;
  }
  figures.mapped = ms_since(start);
  if (!poll([&] { return drawn(desktop, window); })) return std::nullopt;
  figures.first_paint = ms_since(start);
  // Settled: the last change before the window stays the same for 500 ms.
  uint64_t last = looks(desktop, window);
  double changed = ms_since(start);
  for (auto quiet = Clock::now(); ms_since(quiet) < 500;) {
    pause_ms(5);
    const uint64_t now = looks(desktop, window);
    if (now != last) {
      last = now;
      changed = ms_since(start);
      quiet = Clock::now();
    }
  }
  figures.settled = changed;
  program.kill();
  return figures;
}

struct WidgetFigures {
  double mapped = 0, drawn = 0;
};

// The widget from the start of a recording (asked through the page, as its
// "Start Capture" does) to its window drawn.
std::optional<WidgetFigures> measure_widget(const std::string& binary) {
  PageDriver page(binary);
  X11Desktop desktop(page.session().display());
  auto guide = page.call("create_project", {{"title", "Bench"}, {"description", nullptr}, {"libraryId", "local"}});
  if (!guide.resolved) return std::nullopt;
  const auto start = Clock::now();
  page.driver().execute_async(
      // What "Start Capture" does: start, then show the widget and step aside.
      "const [id, done] = arguments; const call = window.__TESMORA__.invoke;"
      "call('start_recording', {projectId: id, insertAtIndex: null, libraryId: 'local'})"
      ".then(() => call('plugin:window|show', {label: 'widget'}))"
      ".then(() => call('plugin:window|set_always_on_top', {label: 'widget', value: true}))"
      ".then(() => call('plugin:window|hide', {label: 'main'})).catch((e) => console.error(e)); done(null);",
      Json::array({guide.value["id"]}));
  WidgetFigures figures;
  unsigned long window = 0;
  if (!poll([&] {
        auto shown = desktop.shown_windows("Tesmora Recorder");
        if (shown.empty()) return false;
        window = shown.front().id;
        return true;
      })) {
    return std::nullopt;
  }
  figures.mapped = ms_since(start);
  if (!poll([&] { return drawn(desktop, window); })) {
    return std::nullopt;
  }
  figures.drawn = ms_since(start);
  page.quit();
  return figures;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <path of tesmora> [runs]\n", argv[0]);
    return 2;
  }
  const std::string binary = argv[1];
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  std::vector<double> mapped, first_paint, settled, widget_mapped, widget_drawn;
  for (int i = 0; i < runs; ++i) {
    auto launch = measure_launch(binary);
    if (!launch) {
      std::fprintf(stderr, "run %d: the main window never drew\n", i + 1);
      return 1;
    }
    mapped.push_back(launch->mapped);
    first_paint.push_back(launch->first_paint);
    settled.push_back(launch->settled);
    auto widget = measure_widget(binary);
    if (!widget) {
      std::fprintf(stderr, "run %d: the widget never drew\n", i + 1);
      return 1;
    }
    widget_mapped.push_back(widget->mapped);
    widget_drawn.push_back(widget->drawn);
  }
  std::printf("median of %d runs (ms)\n", runs);
  std::printf("launch -> main window mapped      %8.0f\n", median(mapped));
  std::printf("launch -> first page paint        %8.0f\n", median(first_paint));
  std::printf("launch -> window settled          %8.0f\n", median(settled));
  std::printf("start_recording -> widget mapped  %8.0f\n", median(widget_mapped));
  std::printf("start_recording -> widget drawn   %8.0f\n", median(widget_drawn));
  return 0;
}
