// Exports of guides recorded over real program windows: 100 and 1,000
// distinct full-screen 1920 x 1080 screenshots (bench/record-screens.sh),
// each export meant to run as the first and only one of its process
// (bench/export-recordings.py runs them so, beside their references).
//
// TESMORA_RECORDINGS names the folder of the recorded shot-NNNN.png files.
// The first run turns them into the recorder's own PNG form in a library
// folder beside them; later runs use that library as it is.
//
// Counters: the output's bytes and the minor page faults of the export
// itself (from just before it to just after it).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <tbb/parallel_for.h>

#include "exporter/docx/guide_docx.h"
#include "exporter/export_source.h"
#include "exporter/export_text.h"
#include "exporter/file_bytes.h"
#include "exporter/html/guide_html.h"
#include "exporter/images/step_image.h"
#include "exporter/markdown/guide_markdown.h"
#include "exporter/pdf/guide_pdf.h"
#include "images/decode.h"
#include "platform/linux/chromium_devtools.h"
#include "recorded_png.h"

namespace {

namespace fs = std::filesystem;
using namespace tesmora;
using namespace tesmora::exporter;

constexpr const char* kGuideId = "5b7e2c1a-9d3f-4a6b-8c2e-7f1a3b5c9d0e";

// The recordings' folder, or empty when TESMORA_RECORDINGS names none.
fs::path recordings() {
  const char* dir = std::getenv("TESMORA_RECORDINGS");
  if (!dir || !fs::is_directory(dir)) return {};
  return dir;
}

std::vector<fs::path> recorded_shots(const fs::path& dir) {
  std::vector<fs::path> shots;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("shot-") && name.ends_with(".png")) shots.push_back(entry.path());
  }
  std::sort(shots.begin(), shots.end());
  return shots;
}

fs::path library_of(const fs::path& dir) { return dir / "library"; }

std::string stored_image_path(size_t i) {
  char name[64];
  std::snprintf(name, sizeof name, "projects/%s/images/%04zu.png", kGuideId, i);
  return name;
}

// The recorded screenshots in the form the recorder stores them, once.
bool prepare_library(const fs::path& dir) {
  const fs::path library = library_of(dir), ready = library / "ready";
  if (fs::exists(ready)) return true;
  const std::vector<fs::path> shots = recorded_shots(dir);
  if (shots.empty()) return false;
  fs::create_directories(library / fs::path(stored_image_path(0)).parent_path());
  bool ok = true;
  tbb::parallel_for(size_t{0}, shots.size(), [&](size_t i) {
    auto shot = images::decode_image_file(shots[i]);
    if (!shot || !write_file_bytes(library / stored_image_path(i), recorded_png(*shot)).ok()) ok = false;
  });
  if (ok) std::ofstream(ready) << shots.size() << "\n";
  return ok;
}

// A guide of the first `count` recordings, as a recording makes it: mostly
// clicks at points all over the screen, every tenth an information step.
ExportSource recorded_guide(const fs::path& dir, size_t count) {
  ExportSource source;
  source.project.id = kGuideId;
  source.project.title = "Recorded guide";
  source.project.description = "Steps recorded over mousepad, top, a file listing and the widget factory.";
  source.library_root = source.storage_root = library_of(dir);
  for (size_t i = 0; i < count; ++i) {
    Step s;
    char tail[16];
    std::snprintf(tail, sizeof tail, "%012zu", i % 1000000000000);
    s.id = std::string("00000000-0000-4000-8000-") + tail;
    s.project_id = kGuideId;
    s.order_index = static_cast<int32_t>(i + 1);
    s.image_path = stored_image_path(i);
    if (i % 10 == 9) {
      s.action_type = "information";
      s.instruction_raw = "Check the window before going on";
    } else {
      s.action_type = "click";
      s.instruction_raw = "Click the control number " + std::to_string(i + 1);
      s.click_x = static_cast<int32_t>(150 + (i * 389) % 1620);
      s.click_y = static_cast<int32_t>(90 + (i * 211) % 900);
    }
    if (i % 3 == 0) s.description = "Opens the next part of the window.";
    source.steps.push_back(std::move(s));
  }
  return source;
}

fs::path out_dir(const fs::path& dir, size_t count) { return dir / ("out-" + std::to_string(count)); }
fs::path refs_dir(const fs::path& dir, size_t count) { return dir / ("refs-" + std::to_string(count)); }

long minor_faults() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

bool ready(benchmark::State& state, const fs::path& dir) {
  if (dir.empty()) {
    state.SkipWithError("TESMORA_RECORDINGS names no folder of recordings (bench/record-screens.sh)");
    return false;
  }
  if (!prepare_library(dir)) {
    state.SkipWithError("the recordings could not be read");
    return false;
  }
  const size_t count = static_cast<size_t>(state.range(1));
  if (recorded_shots(dir).size() < count) {
    state.SkipWithError("fewer recordings than steps");
    return false;
  }
  return true;
}

enum Format { kHtml, kMarkdown, kDocx, kPdf };

// One export of the recorded guide into out-N/; the first of its process
// when run alone (--benchmark_filter=BM_RecordedExport/FORMAT/N$).
void BM_RecordedExport(benchmark::State& state) {
  const fs::path dir = recordings();
  if (!ready(state, dir)) return;
  const auto format = static_cast<Format>(state.range(0));
  const auto count = static_cast<size_t>(state.range(1));
  const ExportSource source = recorded_guide(dir, count);
  const fs::path out = out_dir(dir, count);
  fs::create_directories(out);
  auto browsers = platform::linux_backend::make_chromium_devtools();
  const fs::path file = out / (format == kHtml       ? "guide.html"
                               : format == kMarkdown ? "guide.md"
                               : format == kDocx     ? "guide.docx"
                                                     : "guide.pdf");
  long faults = 0;
  for (auto _ : state) {
    const long before = minor_faults();
    Status status;
    switch (format) {
      case kHtml:
        status = write_file_in_pieces(
            file, [&](const PieceWriter& write) { return write_guide_html(HtmlExportInput{.source = source}, write); });
        break;
      case kMarkdown: {
        auto doc = write_guide_markdown(MarkdownExportInput{.source = source, .output_path = file});
        status = doc ? write_file_bytes(file, *doc) : Status(doc.release_error());
        break;
      }
      case kDocx: status = write_guide_docx(DocxExportInput{.source = source, .output_path = file}); break;
      case kPdf: status = write_guide_pdf(*browsers, HtmlExportInput{.source = source}, file); break;
    }
    faults = minor_faults() - before;
    if (!status) state.SkipWithError(status.error().c_str());
  }
  uintmax_t bytes = fs::file_size(file);
  if (format == kMarkdown) {
    for (const auto& entry : fs::directory_iterator(out / "guide_images")) bytes += entry.file_size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["minor_faults"] = static_cast<double>(faults);
}
BENCHMARK(BM_RecordedExport)
    ->ArgNames({"format", "steps"})
    ->ArgsProduct({{kHtml, kMarkdown, kDocx, kPdf}, {100, 1000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// The references' inputs in refs-N/, made once: the Markdown export with
// its pictures (pandoc's), the page the PDF writer prints with its pictures
// (Chromium's), and the list of screenshots with each frame's corner in it
// (the C floor's).
void BM_RecordedReferenceInputs(benchmark::State& state) {
  const fs::path dir = recordings();
  if (!ready(state, dir)) return;
  const auto count = static_cast<size_t>(state.range(1));
  const ExportSource source = recorded_guide(dir, count);
  const fs::path refs = refs_dir(dir, count);
  for (auto _ : state) {
    fs::create_directories(refs / "md");
    auto doc = write_guide_markdown(MarkdownExportInput{.source = source, .output_path = refs / "md" / "guide.md"});
    if (!doc || !write_file_bytes(refs / "md" / "guide.md", *doc)) state.SkipWithError("markdown export");

    HtmlExportInput page{.source = source};
    page.print_form = true;
    page.jpeg_step_images = true;
    page.picture_folder = refs / "print";
    fs::create_directories(*page.picture_folder);
    if (!write_file_bytes(refs / "print" / "export.html", render_guide_html(page))) state.SkipWithError("page");

    std::ofstream list(refs / "steps.txt");
    for (const Step& step : source.steps) {
      const StepFraming f = frame_step(1920, 1080, step_view_of(step), kStepFrameWidth, kStepFrameHeight);
      list << (source.library_root / step.image_path).string() << ' ' << -f.offset_x << ' ' << -f.offset_y << '\n';
    }
    fs::create_directories(refs / "floor-md");
  }
}
BENCHMARK(BM_RecordedReferenceInputs)
    ->ArgNames({"inputs", "steps"})
    ->ArgsProduct({{0}, {100, 1000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
