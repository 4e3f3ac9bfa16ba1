// How fast a letter typed into the guide editor shows, in the real window:
// guides of 10, 100 and 1,000 steps (each with a screenshot), letters typed
// through the X server's keyboard into the guide's title and into step 1's
// title, one at a time (and, for comparison, into the title field of the
// empty library's "Create New Guide" dialog). For each letter, the time from the key press to the
// field's pixels changing on the X server, and the CPU time the program and
// its web processes spent per letter.
//
// tesmora_typing_bench <path of tesmora> [letters per field]

#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/shell/gtk_dialog_driver.h"
#include "e2e/shell/guide_seed.h"
#include "e2e/shell/page_driver.h"
#include "e2e/shell/page_ui.h"
#include "e2e/shell/seeded_page.h"
#include "e2e/shell/x11_windows.h"

namespace {

using namespace tesmora::e2e;
namespace fs = std::filesystem;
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

// The CPU time (user and system) of `root` and every process below it, in ms.
double tree_cpu_ms(pid_t root) {
  struct Entry {
    pid_t pid, parent;
    double cpu;
  };
  std::vector<Entry> all;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    std::getline(in, stat);
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    std::vector<std::string> fields;
    while (rest >> field) fields.push_back(field);
    if (fields.size() < 13) continue;
    // After the name: state, ppid, ... utime is the 12th, stime the 13th.
    const double ticks = std::stod(fields[11]) + std::stod(fields[12]);
    all.push_back({std::stoi(name), std::stoi(fields[1]), ticks * 1000.0 / sysconf(_SC_CLK_TCK)});
  }
  std::set<pid_t> below{root};
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& e : all) {
      if (below.count(e.parent) && below.insert(e.pid).second) grew = true;
    }
  }
  double total = 0;
  for (const auto& e : all) {
    if (below.count(e.pid)) total += e.cpu;
  }
  return total;
}

struct Figures {
  std::vector<double> latency;
  double cpu_per_key = 0;
};

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<size_t>(p * values.size()))];
}

// The screen area of the element the expression names.
std::optional<Geometry> area_of(PageUi& ui, X11Desktop& desktop, unsigned long window, const std::string& element) {
  const auto where = desktop.geometry(window);
  const Json box = ui.value("(() => { const r = " + element +
                            ".getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; })()");
  if (!where || !box.is_array() || box.size() != 4) return std::nullopt;
  return Geometry{where->x + static_cast<int>(box[0].get<double>()), where->y + static_cast<int>(box[1].get<double>()),
                  std::max(1, static_cast<int>(box[2].get<double>())),
                  std::max(1, static_cast<int>(box[3].get<double>()))};
}

// Types `letters` one at a time into the focused field, each once the one
// before has shown.
std::optional<Figures> type_and_watch(X11Desktop& desktop, GtkDialogDriver& hands, const Geometry& field, pid_t program,
                                      int letters) {
  Figures figures;
  const double cpu_before = tree_cpu_ms(program);
  for (int i = 0; i < letters; ++i) {
    auto before = desktop.capture(field);
    if (!before) return std::nullopt;
    const auto pressed = Clock::now();
    hands.type(std::string(1, static_cast<char>('a' + i % 26)));
    bool shown = false;
    while (ms_since(pressed) < 10'000) {
      auto now = desktop.capture(field);
      if (now && now->pixels != before->pixels) {
        shown = true;
        break;
      }
    }
    if (!shown) return std::nullopt;
    figures.latency.push_back(ms_since(pressed));
    // The frame after the letter's settles before the next key.
    pause_ms(30);
  }
  figures.cpu_per_key = (tree_cpu_ms(program) - cpu_before) / letters;
  return figures;
}

struct Row {
  size_t steps;
  std::optional<Figures> dialog, title, step;
};

std::optional<Row> measure(const std::string& binary, size_t step_count, int letters) {
  // No caret blinking: the field's pixels change only with the letters.
  auto session = std::make_shared<DesktopSession>();
  fs::create_directories(session->config_home() / "gtk-3.0");
  std::ofstream(session->config_home() / "gtk-3.0" / "settings.ini")
      << "[Settings]\ngtk-cursor-blink=false\ngtk-enable-animations=false\n";
  PageDriver page(binary, session);
  PageUi ui(page.driver());
  X11Desktop desktop(session->display());
  const auto shown = desktop.shown_windows("Tesmora");
  if (shown.empty()) {
    std::fprintf(stderr, "no window\n");
    return std::nullopt;
  }
  const unsigned long window = shown.front().id;
  const pid_t program = shown.front().pid;
  GtkDialogDriver hands(session->display());
  if (!hands.focus(window)) {
    std::fprintf(stderr, "the window did not take the keyboard\n");
    return std::nullopt;
  }
  Row row{step_count, {}, {}, {}};

  // For comparison, the plainest field of the page: the title in the empty
  // library's "Create New Guide" dialog.
  if (!ui.click("button('New Guide')") || !ui.wait_for("document.activeElement?.tagName === 'INPUT'")) {
    std::fprintf(stderr, "the dialog did not open: %s\n", ui.failure().c_str());
    return std::nullopt;
  }
  pause_ms(500);
  if (auto area = area_of(ui, desktop, window, "document.activeElement")) {
    row.dialog = type_and_watch(desktop, hands, *area, program, letters);
  }
  if (!row.dialog) {
    std::fprintf(stderr, "a letter typed into the dialog never showed\n");
    return std::nullopt;
  }
  hands.press("Escape");
  if (!ui.wait_for("!document.querySelector('[role=dialog]')")) return std::nullopt;

  const std::string id = "00000000-0000-4000-8000-0000000000b1";
  std::vector<SeededStep> steps;
  for (size_t i = 0; i < step_count; ++i) steps.push_back({"Step " + std::to_string(i + 1), 1280, 800});
  seed_guide(storage_of(page), id, "Bench", steps);
  reload_with_guide(page, "Bench");
  if (!ui.click("having('main tbody tr td span', 'Bench')") ||
      !ui.wait_for("!!document.querySelector('main article h3')")) {
    std::fprintf(stderr, "the guide did not open: %s\n", ui.failure().c_str());
    return std::nullopt;
  }

  struct Field {
    const char* opener;
    const char* tag;  // of the field it opens
    std::optional<Figures>* into;
  };
  const std::vector<Field> fields = {
      {"document.querySelector('main h1')", "INPUT", &row.title},
      {"document.querySelector('main article h3')", "INPUT", &row.step},
  };
  for (const Field& field : fields) {
    if (!ui.click(field.opener) ||
        !ui.wait_for("document.activeElement?.tagName === '" + std::string(field.tag) + "'")) {
      std::fprintf(stderr, "%s did not open its field: %s\n", field.opener, ui.failure().c_str());
      return std::nullopt;
    }
    // The page at rest before the first letter.
    pause_ms(500);
    auto area = area_of(ui, desktop, window, "document.activeElement");
    if (!area) {
      std::fprintf(stderr, "the field has no place on the screen\n");
      return std::nullopt;
    }
    *field.into = type_and_watch(desktop, hands, *area, program, letters);
    if (!*field.into) {
      std::fprintf(stderr, "a letter typed into %s never showed\n", field.tag);
      return std::nullopt;
    }
    hands.press("Escape");
    pause_ms(300);
  }
  page.quit();
  return row;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <path of tesmora> [letters per field]\n", argv[0]);
    return 2;
  }
  const std::string binary = argv[1];
  const int letters = argc > 2 ? std::max(5, std::atoi(argv[2])) : 40;
  std::printf("%d letters per field; key press -> field's pixels changed (ms), CPU of the program's processes\n",
              letters);
  std::printf("%6s  %-6s %8s %8s %8s %10s\n", "steps", "field", "median", "p90", "max", "CPU/key");
  for (size_t steps : {10, 100, 1000}) {
    auto row = measure(binary, steps, letters);
    if (!row) {
      std::fprintf(stderr, "%zu steps: the editor never showed the letters\n", steps);
      return 1;
    }
    for (const auto& [name, figures] :
         {std::pair{"dialog", &row->dialog}, std::pair{"title", &row->title}, std::pair{"step", &row->step}}) {
      const auto& f = **figures;
      std::printf("%6zu  %-6s %8.1f %8.1f %8.1f %8.1f ms\n", steps, name, percentile(f.latency, 0.5),
                  percentile(f.latency, 0.9), percentile(f.latency, 1.0), f.cpu_per_key);
    }
    std::fflush(stdout);
  }
  return 0;
}
