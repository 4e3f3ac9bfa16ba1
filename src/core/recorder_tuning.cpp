#include "core/recorder_tuning.h"

#include <cstdio>
#include <mutex>

namespace tesmora::recorder {
namespace {

void write_line(std::FILE* stream, std::string_view line) {
  // One locked write per line keeps the lines of concurrent tasks apart.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

}  // namespace

RecorderLines RecorderLines::standard() {
  return RecorderLines{[](std::string_view line) { write_line(stdout, line); },
                       [](std::string_view line) { write_line(stderr, line); }};
}

}  // namespace tesmora::recorder
