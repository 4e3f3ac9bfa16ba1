/*
 * Keeps a process-wide list of cleanups, guarded by one mutex, for running work to register and
 * withdraw.
 */
#include "util/exit_cleanup.h"

#include <map>
#include <mutex>

namespace tesmora::exit_cleanup {
namespace {

struct Registry {
  std::mutex mutex;
  std::map<Id, std::function<void()>> undo;
  // Starts at 1, which leaves 0 for a Guard that holds nothing.
  Id next = 1;
};

Registry& registry() {
  static Registry* instance = new Registry;  // never destroyed: used until the very end
  return *instance;
}

}  // namespace

Id add(std::function<void()> undo) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const Id id = r.next++;
  r.undo.emplace(id, std::move(undo));
  return id;
}

void remove(Id id) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.undo.erase(id);
}

void run_all() {
  Registry& r = registry();
  // Held while the cleanups run, so one that called add or remove would deadlock.
  std::lock_guard lock(r.mutex);
  for (auto it = r.undo.rbegin(); it != r.undo.rend(); ++it) it->second();
  r.undo.clear();
}

}  // namespace tesmora::exit_cleanup
