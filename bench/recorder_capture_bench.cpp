// The capture path of one recorded click on the X server named by DISPLAY
// (run it inside scripts/with-session.sh; TESMORA_XVFB_SCREEN=3840x2160x24
// gives the 4K screen): the monitor's capture, the PNG encoding, the file
// write and the step insert, without the fixed wait for a second press.
// ImageMagick's `import -window root` of the same screen is measured beside
// it.
//
// The screen shows a synthetic desktop (text-like rows, flat panels, a
// gradient), so the PNG encoder sees what screenshots hold, not a blank
// screen.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "db/pool_open.h"
#include "db/queries/step_queries.h"
#include "images/decode.h"
#include "images/png_encode.h"
#include "platform/linux/x11_headers.h"
#include "platform/linux/x11_screen.h"
#include "platform/linux/x11_windows.h"
#include "util/id.h"
#include "util/time.h"

namespace {

namespace fs = std::filesystem;
using namespace tesmora;
using tesmora::platform::linux_backend::X11Connection;
using tesmora::platform::linux_backend::XWindow;

class SystemClock final : public platform::Clock {
 public:
  Timestamp now() const override { return std::chrono::system_clock::now(); }
};

uint32_t desktop_pixel(int x, int y) {
  // Panels of flat colour with rows of "text" on white, and a gradient.
  if (y < 40) return 0x2b2b2b;
  if (x < 280) return (y / 32) % 2 ? 0xf3f3f3 : 0xe9e9ef;
  if (x > 1600 && y > 600) return static_cast<uint32_t>(((x & 0xff) << 16) | ((y & 0xff) << 8) | 0x80);
  const int row = (y - 40) % 22;
  if (row < 14) {
    uint32_t h = static_cast<uint32_t>(x / 7) * 2654435761u ^ static_cast<uint32_t>(y / 22) * 40503u;
    if ((h >> 13) % 5 == 0) return 0xffffff;  // a space between words
    uint32_t g = static_cast<uint32_t>(x * 31 + y * 17) * 2246822519u;
    return (g >> 28) < 6 ? 0x202020 : 0xffffff;
  }
  return 0xffffff;
}

// A window over the whole screen that shows the synthetic desktop; kept for
// the life of the benchmark process.
class Desktop {
 public:
  Desktop() {
    Display* d = x11_.get();
    if (!d) return;
    width_ = DisplayWidth(d, 0);
    height_ = DisplayHeight(d, 0);
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    window_ =
        XCreateWindow(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(height_), 0,
                      CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &attrs);
    XMapRaised(d, window_);
    XSync(d, False);
    char* data = static_cast<char*>(std::malloc(static_cast<std::size_t>(width_) * height_ * 4));
    XImage* image = XCreateImage(d, DefaultVisual(d, 0), static_cast<unsigned>(DefaultDepth(d, 0)), ZPixmap, 0, data,
                                 static_cast<unsigned>(width_), static_cast<unsigned>(height_), 32, 0);
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) XPutPixel(image, x, y, desktop_pixel(x, y));
    GC gc = XCreateGC(d, window_, 0, nullptr);
    XPutImage(d, window_, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(height_));
    XFreeGC(d, gc);
    XDestroyImage(image);
    XSync(d, False);
  }
  bool ok() const { return window_ != 0; }
  std::string size() const { return std::to_string(width_) + "x" + std::to_string(height_); }

 private:
  X11Connection x11_;
  XWindow window_ = 0;
  int width_ = 0;
  int height_ = 0;
};

Desktop& desktop() {
  static Desktop d;
  return d;
}

// Folder and database of the benchmark, removed at exit.
struct Storage {
  Storage() {
    std::string tmpl = (fs::temp_directory_path() / "capture-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    root = tmpl;
    pool = db::open_local_pool(root / "tesmora.db").value();
    auto lease = pool.acquire().value();
    (void)lease->exec(
        "INSERT INTO projects (id, title, created_at, updated_at, theme_id, is_synced, collaboration_version) VALUES "
        "('" +
        guide + "', 'Bench', '2026-01-01T00:00:00+00:00', '2026-01-01T00:00:00+00:00', 'default', 0, 0)");
    fs::create_directories(root / "projects" / guide / "images");
  }
  ~Storage() {
    pool.close();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path root;
  std::string guide = new_uuid_v4();
  db::Pool pool;
  SystemClock clock;
};

bool ready(benchmark::State& state) {
  if (!desktop().ok()) {
    state.SkipWithError("no X display");
    return false;
  }
  state.SetLabel(desktop().size());
  return true;
}

void BM_ClickCapturePath(benchmark::State& state) {
  if (!ready(state)) return;
  Storage storage;
  auto screen = platform::linux_backend::make_x11_screen();
  const auto monitor = screen->list_monitors().value().front();
  // The program keeps its screen service, and with it the shared-memory
  // image, for its whole life: the first capture sets that up.
  (void)screen->capture_monitor(monitor);
  int32_t order = 0;
  // A click's capture, as the click task asks for it: as at its press.
  screen->follow_pointer(true);
  for (auto _ : state) {
    auto image =
        screen->capture_monitor_at_press(monitor, monitor.x + monitor.width / 2, monitor.y + monitor.height / 2);
    const std::string relative = "projects/" + storage.guide + "/images/" + new_uuid_v4() + ".png";
    if (!image.ok() || !images::write_png_file(storage.root / relative, *image).ok()) {
      state.SkipWithError("capture or write failed");
      return;
    }
    db::Step step;
    step.id = new_uuid_v4();
    step.project_id = storage.guide;
    step.order_index = ++order;
    step.action_type = "click";
    step.instruction_raw = "Click on: \"Save\"";
    step.image_path = relative;
    step.click_x = 100;
    step.click_y = 200;
    if (!db::insert_step(storage.pool, step, std::string("bench"), std::string("machine"), std::nullopt, {},
                         storage.clock)
             .ok()) {
      state.SkipWithError("insert failed");
      return;
    }
  }
}
BENCHMARK(BM_ClickCapturePath)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CaptureOnly(benchmark::State& state) {
  if (!ready(state)) return;
  auto screen = platform::linux_backend::make_x11_screen();
  const auto monitor = screen->list_monitors().value().front();
  (void)screen->capture_monitor(monitor);
  for (auto _ : state) benchmark::DoNotOptimize(screen->capture_monitor(monitor));
}
BENCHMARK(BM_CaptureOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PngEncodeOnly(benchmark::State& state) {
  if (!ready(state)) return;
  auto screen = platform::linux_backend::make_x11_screen();
  auto image = screen->capture_monitor(screen->list_monitors().value().front()).value();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto png = images::encode_capture_png(image);
    bytes = png.ok() ? png->size() : 0;
  }
  state.counters["png_kib"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(BM_PngEncodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImageMagickImport(benchmark::State& state) {
  if (!ready(state)) return;
  Storage storage;
  const std::string command = "import -window root '" + (storage.root / "import.png").string() + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("import failed");
      return;
    }
  }
}
BENCHMARK(BM_ImageMagickImport)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
