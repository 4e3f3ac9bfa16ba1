// How long a long recorded guide takes to open in the real window: guides of
// 200 and 1,000 steps whose screenshots are recorded ones (the PNG files of a
// folder, one copy per step), opened from the dashboard. For each: the time
// from the click to the first card, to the screenshots in view drawn, the
// longest frame the page missed meanwhile, the commands the page called and
// how long each took, and how many pictures the page holds. Then the mouse
// wheel turned over the cards: the time from its last notch until the column
// rests and until the step list marks the step whose card is under the
// pointer.
//
// tesmora_open_bench <path of tesmora> <folder of recorded PNGs> [runs]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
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

// Wraps the shell's door so each command's time is noted, and watches the
// frames the page draws from now on.
const char* kWatch = R"((() => {
  const w = { t0: performance.now(), calls: [], gap: 0, last: performance.now() };
  window.__openWatch = w;
  // The shell's door is frozen: its calls and replies are read as the DOM
  // events they travel as.
  const started = new Map();
  document.addEventListener('tesmora-bridge:call', (e) => {
    const m = JSON.parse(e.detail);
    started.set(m.id, [m.cmd, performance.now()]);
  });
  document.addEventListener('tesmora-bridge:reply', (e) => {
    const m = JSON.parse(e.detail);
    const s = started.get(m.id);
    if (s) w.calls.push([s[0], s[1] - w.t0, performance.now() - s[1], (m.answer || '').length]);
  });
  const frame = () => {
    const now = performance.now();
    w.gap = Math.max(w.gap, now - w.last);
    w.last = now;
    if (!w.stop) requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  return true;
})())";

const char* kPicturesDrawn =
    "(() => { const imgs = [...document.querySelectorAll('main article img')];"
    " return imgs.length > 0 && imgs.every((i) => i.complete && i.naturalWidth > 0); })()";

const char* kFigures = R"((() => {
  const w = window.__openWatch;
  w.stop = true;
  const imgs = [...document.querySelectorAll('main img')];
  return { now: performance.now() - w.t0, gap: w.gap, calls: w.calls,
           imgs: imgs.length, cards: document.querySelectorAll('main article').length };
})())";

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The card under the pointer, the step the list marks and the column's place.
const char* kUnderPointer = R"((() => {
  const column = document.querySelector('[data-testid=step-cards]');
  const r = column.getBoundingClientRect();
  const card = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2)?.closest('article');
  const row = document.querySelector('[data-testid=step-rows] li[data-active]');
  return [card?.getAttribute('aria-label') ?? '', row?.querySelector('button')?.getAttribute('aria-label') ?? '', column.scrollTop];
})())";

// Turns the wheel `notches` over the middle of the cards and times what
// follows: {column at rest, list marks the card under the pointer} in ms.
bool wheel_once(PageDriver& page, PageUi& ui, int notches) {
  X11Desktop desktop(page.session().display());
  const auto shown = desktop.shown_windows("Tesmora");
  const auto where = shown.empty() ? std::nullopt : desktop.geometry(shown.front().id);
  const Json box = ui.value(
      "(() => { const r = document.querySelector('[data-testid=step-cards]').getBoundingClientRect();"
      " return [r.x + r.width / 2, r.y + r.height / 2]; })()");
  if (!where || !box.is_array()) return false;
  GtkDialogDriver hands(page.session().display());
  // Moved onto the card from above it, as a hand brings it there.
  const int x = where->x + static_cast<int>(box[0].get<double>()),
            y = where->y + static_cast<int>(box[1].get<double>());
  for (int dy = 40; dy >= 0; dy -= 10) {
    hands.move(x, y - dy);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  if (!ui.wait_for("(() => { const [c, r] = " + std::string(kUnderPointer) + "; return c !== '' && c === r; })()")) {
    std::fprintf(stderr, "the card under the pointer never became the active step: %s\n",
                 ui.value(kUnderPointer).dump().c_str());
    return false;
  }
  hands.wheel(notches, std::chrono::milliseconds(15));
  const auto turned = Clock::now();
  // The column rests from its last move on; the list has caught up from the
  // first reading since which it marks the card under the pointer.
  double moved = 0, caught = -1, last_top = -1;
  int still = 0;
  Json now;
  while (ms_since(turned) < 30'000 && (still < 5 || caught < 0)) {
    now = ui.value(kUnderPointer);
    if (!now.is_array()) return false;
    const double at = ms_since(turned);
    const double top = now[2].get<double>();
    if (top != last_top) {
      moved = at;
      still = 0;
    } else {
      ++still;
    }
    last_top = top;
    const bool same = now[0] != "" && now[0] == now[1];
    caught = same ? (caught < 0 ? at : caught) : -1;
  }
  const double rest = still >= 5 ? moved : -1;
  std::printf(
      "        wheel %d notches: column at rest after %.0f ms, list on the card under the pointer (%s) after %.0f ms\n",
      notches, rest, now[0].get<std::string>().c_str(), caught);
  return rest >= 0 && caught >= 0;
}

bool open_once(const std::string& binary, const std::vector<fs::path>& pictures, size_t step_count) {
  PageDriver page(binary);
  PageUi ui(page.driver());
  const std::string id = "00000000-0000-4000-8000-0000000000c1";
  std::vector<SeededStep> steps;
  for (size_t i = 0; i < step_count; ++i) steps.push_back({"Step " + std::to_string(i + 1), 1, 1});
  const fs::path storage = storage_of(page);
  seed_guide(storage, id, "Recorded", steps);
  for (size_t i = 0; i < step_count; ++i) {
    const fs::path file = storage / "projects" / id / "images" / (seeded_step_id(id, i + 1) + ".png");
    fs::copy_file(pictures[i % pictures.size()], file, fs::copy_options::overwrite_existing);
  }
  reload_with_guide(page, "Recorded");
  ui.value(kWatch);
  const auto clicked = Clock::now();
  if (!ui.click("having('main tbody tr td span', 'Recorded')") ||
      !ui.wait_for("!!document.querySelector('main article h3')")) {
    std::fprintf(stderr, "the guide did not open: %s\n", ui.failure().c_str());
    return false;
  }
  const double to_card = ms_since(clicked);
  const Json at_card = ui.value("performance.now() - window.__openWatch.t0");
  if (!ui.wait_for(kPicturesDrawn)) {
    std::fprintf(stderr, "the screenshots never showed: %s\n", ui.failure().c_str());
    return false;
  }
  const double to_pictures = ms_since(clicked);
  const Json f = ui.value(kFigures);
  if (!f.is_object()) {
    std::fprintf(stderr, "the page gave no figures: %s\n", ui.failure().c_str());
    return false;
  }
  std::printf("%6zu  %9.0f %9.0f %9.0f %5d %5d   page: card at %.0f ms;", step_count, to_card, to_pictures,
              f["gap"].get<double>(), f["cards"].get<int>(), f["imgs"].get<int>(),
              at_card.is_number() ? at_card.get<double>() : -1.0);
  for (const auto& call : f["calls"]) {
    std::printf(" %s@%.0f+%.0f(%.0fB)", call[0].get<std::string>().c_str(), call[1].get<double>(),
                call[2].get<double>(), call[3].get<double>());
  }
  std::printf("\n");
  const bool wheeled = wheel_once(page, ui, 30) && wheel_once(page, ui, 300);
  std::fflush(stdout);
  page.quit();
  return wheeled;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <path of tesmora> <folder of recorded PNGs> [runs]\n", argv[0]);
    return 2;
  }
  std::vector<fs::path> pictures;
  for (const auto& entry : fs::directory_iterator(argv[2])) {
    if (entry.path().extension() == ".png") pictures.push_back(entry.path());
  }
  std::sort(pictures.begin(), pictures.end());
  if (pictures.empty()) {
    std::fprintf(stderr, "no PNG files in %s\n", argv[2]);
    return 2;
  }
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
  std::printf("click on the guide -> first card, -> screenshots in view drawn (ms); longest frame; cards, <img>\n");
  std::printf("%6s  %9s %9s %9s %5s %5s\n", "steps", "card", "pictures", "frame", "cards", "imgs");
  for (size_t steps : {200, 1000}) {
    for (int run = 0; run < runs; ++run) {
      if (!open_once(argv[1], pictures, steps)) return 1;
    }
  }
  return 0;
}
