// Export speed: a 100-step guide of 1920 x 1080 screenshots to HTML and to
// Markdown, and the image work of one step (decode, crop, scale, encode)
// beside ImageMagick's convert doing the same crop, scale and encode.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "exporter/export_source.h"
#include "exporter/file_bytes.h"
#include "exporter/html/guide_html.h"
#include "exporter/images/step_image.h"
#include "exporter/markdown/guide_markdown.h"
#include "images/decode.h"
#include "images/png_encode.h"
#include "recorded_png.h"
#include "util/read_file.h"

namespace {

namespace fs = std::filesystem;
using namespace tesmora::exporter;
namespace images = tesmora::images;

// Something like a screenshot: flat panels, a gradient title bar and
// text-like stripes, so PNG coding costs what it costs on real captures.
tesmora::RgbaImage screenshot(uint32_t w, uint32_t h, uint32_t seed) {
  tesmora::RgbaImage img(w, h, 255);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t v = 240;
      if (y < 40)
        v = static_cast<uint8_t>(60 + x * 120 / w);
      else if (x < 260)
        v = 225;
      else if ((y / 18) % 3 == 0 && ((x + seed) / 7) % 5 != 0 && x % 400 < 330)
        v = 40;
      img.set(x, y, {v, static_cast<uint8_t>(v - (x + seed) % 16), static_cast<uint8_t>(v / 2 + 100), 255});
    }
  }
  return img;
}

struct Fixture {
  fs::path dir;
  ExportSource source;
  fs::path shot_1280;

  Fixture() {
    dir = fs::temp_directory_path() / ("tesmora_export_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir / "projects/g/images");
    source.project.id = "6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b";
    source.project.title = "Benchmark guide";
    source.library_root = source.storage_root = dir;
    for (int i = 0; i < 100; ++i) {
      Step s;
      s.id = "00000000-0000-4000-8000-" + std::to_string(100000000000 + i);
      s.action_type = i % 10 == 9 ? "information" : "click";
      s.instruction_raw = "Click the button number " + std::to_string(i);
      s.image_path = "projects/g/images/" + std::to_string(i) + ".png";
      s.click_x = 200 + (i * 97) % 1600;
      s.click_y = 100 + (i * 53) % 900;
      (void)write_file_bytes(dir / s.image_path, recorded_png(screenshot(1920, 1080, static_cast<uint32_t>(i))));
      source.steps.push_back(std::move(s));
    }
    shot_1280 = dir / "shot_1280.png";
    (void)write_file_bytes(shot_1280, recorded_png(screenshot(1280, 720, 7)));
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_GuideToHtml(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    HtmlExportInput in{.source = f.source};
    benchmark::DoNotOptimize(render_guide_html(in));
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_GuideToHtml)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_GuideToMarkdown(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    MarkdownExportInput in{.source = f.source, .output_path = f.dir / "out/Report.md"};
    auto doc = write_guide_markdown(in);
    if (!doc) state.SkipWithError(doc.error().c_str());
    benchmark::DoNotOptimize(doc);
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_GuideToMarkdown)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Both again, with the pictures the first export made kept in a frame
// cache (the first export, into an empty cache, is not timed).
void BM_GuideToHtmlAndMarkdownAgain(benchmark::State& state) {
  Fixture& f = fixture();
  ExportSource source = f.source;
  source.frames = std::make_shared<const FrameCache>(f.dir / "frames");
  const bool markdown = state.range(0) == 1;
  auto once = [&] {
    if (markdown) {
      auto doc = write_guide_markdown(MarkdownExportInput{.source = source, .output_path = f.dir / "again/Report.md"});
      if (!doc) state.SkipWithError(doc.error().c_str());
      benchmark::DoNotOptimize(doc);
    } else {
      benchmark::DoNotOptimize(render_guide_html(HtmlExportInput{.source = source}));
    }
  };
  once();
  for (auto _ : state) once();
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_GuideToHtmlAndMarkdownAgain)
    ->ArgName("markdown")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// One step on one thread: decode the 1280 x 720 PNG, crop its visible
// 676 x 374 part, scale it by 1.5 (Catmull-Rom) into the white frame, encode.
void BM_StepImage_Ours(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    auto shot = images::decode_image_file(f.shot_1280);
    auto png =
        images::encode_png(render_step_image(*shot, StepView{}, kStepFrameWidth, kStepFrameHeight, std::nullopt));
    (void)write_file_bytes(f.dir / "ours.png", *png);
  }
}
BENCHMARK(BM_StepImage_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same crop, scale, white frame and fast PNG encoding by ImageMagick (one
// process per step, as a script would run it).
void BM_StepImage_ImageMagick(benchmark::State& state) {
  Fixture& f = fixture();
  const std::string cmd = "convert '" + f.shot_1280.string() +
                          "' -crop 676x374+302+172 +repage -filter Catrom -resize 1014x561! -background white "
                          "-gravity north -extent 1014x562 -define png:compression-level=1 PNG32:'" +
                          (f.dir / "magick.png").string() + "'";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("convert failed");
  }
}
BENCHMARK(BM_StepImage_ImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with one process for ten screenshots (mogrify), so the start of
// the process is spread out: the per-step figure is the time per item.
void BM_StepImage_ImageMagickBatch(benchmark::State& state) {
  Fixture& f = fixture();
  const fs::path in = f.dir / "batch_in", out = f.dir / "batch_out";
  fs::create_directories(in);
  fs::create_directories(out);
  for (int i = 0; i < 10; ++i)
    fs::copy_file(f.shot_1280, in / (std::to_string(i) + ".png"), fs::copy_options::overwrite_existing);
  const std::string cmd = "mogrify -path '" + out.string() +
                          "' -crop 676x374+302+172 +repage -filter Catrom -resize 1014x561! -background white "
                          "-gravity north -extent 1014x562 -define png:compression-level=1 -format png '" +
                          in.string() + "'/*.png";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("mogrify failed");
  }
  state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_StepImage_ImageMagickBatch)->Unit(benchmark::kMillisecond)->UseRealTime();

// The three stages of one step's picture, each on its own (counters in ms).
void BM_StepImageStages(benchmark::State& state) {
  Fixture& f = fixture();
  const std::string png = *tesmora::read_file_bytes(f.shot_1280);
  double decode_ms = 0, render_ms = 0, encode_ms = 0;
  auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    auto shot = images::decode_png(png);
    const auto t1 = std::chrono::steady_clock::now();
    auto frame = render_step_image(*shot, StepView{}, kStepFrameWidth, kStepFrameHeight, std::nullopt);
    const auto t2 = std::chrono::steady_clock::now();
    auto out = images::encode_png(frame);
    const auto t3 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(out);
    decode_ms += ms(t0, t1), render_ms += ms(t1, t2), encode_ms += ms(t2, t3);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["decode_ms"] = decode_ms / n;
  state.counters["render_ms"] = render_ms / n;
  state.counters["encode_ms"] = encode_ms / n;
}
BENCHMARK(BM_StepImageStages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
