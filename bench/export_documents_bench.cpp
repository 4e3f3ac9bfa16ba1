// DOCX and PDF export benchmarks: the same 100-step guide (1280 x 720
// screenshots) to PDF and to DOCX, each beside a reference tool doing the
// same job:
// `chromium --headless --print-to-pdf` of the very page the PDF writer
// prints, and `pandoc` turning the equivalent Markdown export (same
// rendered images) into a DOCX.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "exporter/docx/guide_docx.h"
#include "exporter/file_bytes.h"
#include "exporter/html/guide_html.h"
#include "exporter/markdown/guide_markdown.h"
#include "exporter/pdf/guide_pdf.h"
#include "images/png_encode.h"
#include "platform/linux/chromium_devtools.h"
#include "recorded_png.h"
#include "util/temp_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace tesmora;
using namespace tesmora::exporter;

void must(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "bench setup failed: %s\n", what.c_str());
    std::abort();
  }
}

TempFolder new_folder() {
  auto folder = TempFolder::create("tesmora-export-bench-");
  must(folder.ok(), "temporary folder");
  return std::move(*folder);
}

// The Markdown export of `source` with its pictures, pandoc's input.
void write_markdown_export(const ExportSource& source, const fs::path& markdown) {
  fs::create_directories(markdown.parent_path());
  auto doc = write_guide_markdown(MarkdownExportInput{.source = source, .output_path = markdown});
  must(doc.ok(), "markdown export");
  std::ofstream(markdown, std::ios::binary) << *doc;
}

// The guide, its screenshots and the reference inputs, made once.
struct Guide {
  TempFolder dir = new_folder();
  ExportSource source;
  fs::path print_page;  // the PDF writer's page, for the chromium reference
  // The same page with the cards' shadows blurred as on screen (as the
  // writer printed them before they were drawn as sharp layers).
  fs::path print_page_blurred;
  fs::path markdown;  // the Markdown export with its images, for pandoc

  Guide() {
    source.project.id = "6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b";
    source.project.title = "Monthly close";
    source.project.description = "Every step of the monthly close, see https://example.com/close";
    source.library_root = source.storage_root = dir.path();
    for (int i = 0; i < 100; ++i) {
      tesmora::RgbaImage shot(1280, 720, 255);
      for (uint32_t y = 0; y < shot.height; ++y)
        for (uint32_t x = 0; x < shot.width; ++x)
          shot.set(x, y, {static_cast<uint8_t>(x + i), static_cast<uint8_t>(y), static_cast<uint8_t>(x ^ y), 255});
      Step s;
      s.id = "00000000-0000-4000-8000-" + std::string(9, '0') + std::to_string(100 + i);
      s.project_id = source.project.id;
      s.order_index = i + 1;
      s.action_type = i % 10 == 9 ? "information" : "click";
      s.instruction_raw = "Click the button number " + std::to_string(i + 1);
      s.description = "Opens the next form.";
      s.image_path = "projects/shots/" + std::to_string(i) + ".png";
      s.click_x = 200 + 9 * i;
      s.click_y = 100 + 5 * i;
      fs::create_directories((dir.path() / s.image_path).parent_path());
      std::ofstream(dir.path() / s.image_path, std::ios::binary) << recorded_png(shot);
      source.steps.push_back(std::move(s));
    }

    // The page as the PDF writer prints it: print form, pictures as JPEG
    // files beside it.
    HtmlExportInput html{.source = source};
    html.print_form = true;
    html.jpeg_step_images = true;
    print_page = dir.path() / "print" / "export.html";
    html.picture_folder = print_page.parent_path();
    fs::create_directories(print_page.parent_path());
    const std::string page = render_guide_html(html);
    std::ofstream(print_page, std::ios::binary) << page;
    html.custom_css = ".step { box-shadow: 0 4px 6px -1px rgba(0, 0, 0, 0.1), 0 2px 4px -1px rgba(0, 0, 0, 0.06); }";
    print_page_blurred = print_page.parent_path() / "export-blurred.html";
    std::ofstream(print_page_blurred, std::ios::binary) << render_guide_html(html);

    markdown = dir.path() / "md" / "guide.md";
    write_markdown_export(source, markdown);
  }
};

Guide& guide() {
  static Guide g;
  return g;
}

int run(std::vector<std::string> args, const fs::path& cwd) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_DocxExport100Steps(benchmark::State& state) {
  Guide& g = guide();
  const fs::path out = g.dir.path() / "bench.docx";
  for (auto _ : state) {
    auto status = write_guide_docx(DocxExportInput{.source = g.source, .output_path = out});
    must(status.ok(), "docx export");
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(out));
}
BENCHMARK(BM_DocxExport100Steps)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same export again, with the pictures the first one made kept in a
// frame cache (the first export, into an empty cache, is not timed).
void BM_DocxExport100StepsAgain(benchmark::State& state) {
  Guide& g = guide();
  TempFolder cache = new_folder();
  ExportSource source = g.source;
  source.frames = std::make_shared<const exporter::FrameCache>(cache.path() / "frames");
  const fs::path out = g.dir.path() / "bench-again.docx";
  must(write_guide_docx(DocxExportInput{.source = source, .output_path = out}).ok(), "docx export");
  for (auto _ : state) {
    auto status = write_guide_docx(DocxExportInput{.source = source, .output_path = out});
    must(status.ok(), "docx export");
  }
}
BENCHMARK(BM_DocxExport100StepsAgain)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The two stages of the DOCX export: the document with its rendered
// pictures, and its package (the font embedded) written to the file.
void BM_DocxStages100Steps(benchmark::State& state) {
  Guide& g = guide();
  const DocxExportInput in{.source = g.source, .output_path = g.dir.path() / "stages.docx"};
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const docx::Document doc = build_guide_document(in, "2024-03-05 14:07");
    const auto t1 = std::chrono::steady_clock::now();
    must(write_docx_package(doc, in.output_path).ok(), "package");
    const auto t2 = std::chrono::steady_clock::now();
    auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    state.counters["build_ms"] = ms(t0, t1);
    state.counters["package_ms"] = ms(t1, t2);
  }
}
BENCHMARK(BM_DocxStages100Steps)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_PandocDocxOfTheMarkdown100Steps(benchmark::State& state) {
  Guide& g = guide();
  const fs::path dir = g.markdown.parent_path();
  for (auto _ : state) {
    must(run({"pandoc", "guide.md", "-o", "pandoc.docx", "--resource-path=."}, dir) == 0, "pandoc");
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(dir / "pandoc.docx"));
}
BENCHMARK(BM_PandocDocxOfTheMarkdown100Steps)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_PdfExport100Steps(benchmark::State& state) {
  Guide& g = guide();
  auto browsers = platform::linux_backend::make_chromium_devtools();
  const fs::path out = g.dir.path() / "bench.pdf";
  for (auto _ : state) {
    auto status = write_guide_pdf(*browsers, HtmlExportInput{.source = g.source}, out);
    must(status.ok(), "pdf export: " + (status.ok() ? std::string() : status.error()));
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(out));
}
BENCHMARK(BM_PdfExport100Steps)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A guide ten times as long (the same screenshots over again).
ExportSource thousand_steps(const ExportSource& hundred) {
  ExportSource source = hundred;
  source.steps.clear();
  for (int round = 0; round < 10; ++round) {
    for (const Step& s : hundred.steps) {
      Step copy = s;
      copy.id = s.id.substr(0, 24) + std::to_string(100000000000 + round * 1000 + copy.order_index);
      copy.order_index = static_cast<int32_t>(source.steps.size()) + 1;
      source.steps.push_back(std::move(copy));
    }
  }
  return source;
}

// The long guide's exports into files, each best run alone under
// `/usr/bin/time -f %M` for the memory it takes at peak.
void BM_HtmlExport1000Steps(benchmark::State& state) {
  const ExportSource source = thousand_steps(guide().source);
  const fs::path out = guide().dir.path() / "bench-1000.html";
  for (auto _ : state) {
    auto status = write_file_in_pieces(
        out, [&](const PieceWriter& write) { return write_guide_html(HtmlExportInput{.source = source}, write); });
    must(status.ok(), "html export: " + (status.ok() ? std::string() : status.error()));
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(out));
}
BENCHMARK(BM_HtmlExport1000Steps)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_DocxExport1000Steps(benchmark::State& state) {
  const ExportSource source = thousand_steps(guide().source);
  const fs::path out = guide().dir.path() / "bench-1000.docx";
  for (auto _ : state) {
    auto status = write_guide_docx(DocxExportInput{.source = source, .output_path = out});
    must(status.ok(), "docx export: " + (status.ok() ? std::string() : status.error()));
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(out));
}
BENCHMARK(BM_DocxExport1000Steps)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The reference for the long DOCX: pandoc from the long guide's Markdown
// export (made once, not timed).
void BM_PandocDocxOfTheMarkdown1000Steps(benchmark::State& state) {
  const ExportSource source = thousand_steps(guide().source);
  const fs::path markdown = guide().dir.path() / "md-1000" / "guide.md";
  write_markdown_export(source, markdown);
  for (auto _ : state) {
    must(run({"pandoc", "guide.md", "-o", "pandoc.docx", "--resource-path=."}, markdown.parent_path()) == 0, "pandoc");
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(markdown.parent_path() / "pandoc.docx"));
}
BENCHMARK(BM_PandocDocxOfTheMarkdown1000Steps)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// What a long guide takes, within the browser's limit that grows with the
// steps.
void BM_PdfExport1000Steps(benchmark::State& state) {
  Guide& g = guide();
  const ExportSource source = thousand_steps(g.source);
  auto browsers = platform::linux_backend::make_chromium_devtools();
  const fs::path out = g.dir.path() / "bench-1000.pdf";
  for (auto _ : state) {
    auto status = write_guide_pdf(*browsers, HtmlExportInput{.source = source}, out);
    must(status.ok(), "pdf export: " + (status.ok() ? std::string() : status.error()));
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(out));
}
BENCHMARK(BM_PdfExport1000Steps)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The reference: Chromium alone printing the writer's page; with
// blurred_shadows:1, the page with the screen's shadows that the writer
// printed before.
void BM_ChromiumPrintToPdfOfThePage100Steps(benchmark::State& state) {
  Guide& g = guide();
  const fs::path out = g.dir.path() / "chromium.pdf";
  for (auto _ : state) {
    auto profile = TempFolder::create("tesmora-bench-profile-");
    must(profile.ok(), "profile folder");
    std::vector<std::string> args = {"chromium",
                                     "--headless",
                                     "--disable-gpu",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--host-resolver-rules=MAP * ~NOTFOUND",
                                     "--user-data-dir=" + profile->path().string(),
                                     "--no-pdf-header-footer",
                                     "--print-to-pdf=" + out.string(),
                                     file_url(state.range(0) ? g.print_page_blurred : g.print_page)};
    if (::geteuid() == 0) args.insert(args.begin() + 1, "--no-sandbox");
    must(run(args, g.dir.path()) == 0, "chromium --print-to-pdf");
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(out));
}
BENCHMARK(BM_ChromiumPrintToPdfOfThePage100Steps)
    ->ArgName("blurred_shadows")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace
