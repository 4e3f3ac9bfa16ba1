/*
 * Counts the living KeepFreedMemory objects: the first raises the allocator's process-wide padding
 * and the last restores it, so overlapping users on several threads do not undo each other's
 * setting.
 */
#include "util/memory_reuse.h"

#include <malloc.h>

#include <mutex>

namespace tesmora {
namespace {

constexpr int kKeptOnTop = 64 << 20;
// glibc's own default (M_TOP_PAD's documented value).
constexpr int kDefaultTopPad = 128 << 10;

std::mutex& users_mutex() {
  static std::mutex m;
  return m;
}
int users = 0;

}  // namespace

KeepFreedMemory::KeepFreedMemory() {
  std::lock_guard lock(users_mutex());
  if (users++ == 0) ::mallopt(M_TOP_PAD, kKeptOnTop);
}

KeepFreedMemory::~KeepFreedMemory() {
  std::lock_guard lock(users_mutex());
  if (--users == 0) {
    ::mallopt(M_TOP_PAD, kDefaultTopPad);
    ::malloc_trim(0);
  }
}

}  // namespace tesmora
