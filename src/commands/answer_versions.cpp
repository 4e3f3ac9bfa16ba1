#include "commands/answer_versions.h"

#include <atomic>
#include <cstdint>

#include "util/id.h"

namespace tesmora::commands {

std::string fresh_answer_version() {
  // The process's own prefix: a page that outlived a core never mistakes
  // a new core's version for the one it holds.
  static const std::string prefix = new_uuid_v4().substr(0, 8);
  static std::atomic<uint64_t> counter{0};
  return prefix + "-" + std::to_string(++counter);
}

std::string unchanged_answer_text(std::string_view version) { return "{\"version\":\"" + std::string(version) + "\"}"; }

std::string changed_answer_head(std::string_view version, std::string_view field) {
  return "{\"version\":\"" + std::string(version) + "\",\"" + std::string(field) + "\":";
}

}  // namespace tesmora::commands
