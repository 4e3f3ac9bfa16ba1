#pragma once

// Versions of the lists the page asks for every second (a team library's
// guides, their availability). The page hands back the version of what it
// shows; while the list is the same, the answer is the version alone, so
// neither side writes, reads or draws the whole list again.
//
// A version names one content for the life of the process: it changes
// whenever the list computed for a key differs from the one last computed
// for it, and never comes back to an earlier value.

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace tesmora::commands {

// A version not given before in this process.
std::string fresh_answer_version();

// The version of `content` as the answer of `key` ("<command> <library>").
template <class T>
std::string answer_version(const std::string& key, const T& content) {
  static std::mutex mutex;
  static std::unordered_map<std::string, std::pair<std::string, T>> last;
  std::lock_guard hold(mutex);
  auto it = last.find(key);
  if (it != last.end() && it->second.second == content) return it->second.first;
  std::string version = fresh_answer_version();
  last.insert_or_assign(key, std::pair<std::string, T>(version, content));
  return version;
}

// `{"version":"<version>"}`, the answer for a list the page shows already.
std::string unchanged_answer_text(std::string_view version);
// `{"version":"<version>","<field>":` before the list's text, and `}` after.
std::string changed_answer_head(std::string_view version, std::string_view field);

}  // namespace tesmora::commands
