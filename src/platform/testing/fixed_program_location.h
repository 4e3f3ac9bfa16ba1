/*
 * Holds one replaceable executable path behind a mutex, so that one thread can change it while
 * another asks for it.
 */
#pragma once

#include <filesystem>
#include <mutex>

#include "platform/program_location.h"

namespace tesmora::platform::testing {

// Answers the path it was last given.
class FixedProgramLocation final : public ProgramLocation {
 public:
  explicit FixedProgramLocation(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path executable() const override {
    std::lock_guard lock(mutex_);
    // The copy is made under the lock, so later set() calls leave the caller's path unchanged.
    return path_;
  }
  void set(std::filesystem::path path) {
    std::lock_guard lock(mutex_);
    path_ = std::move(path);
  }

 private:
  mutable std::mutex mutex_;
  std::filesystem::path path_;
};

}  // namespace tesmora::platform::testing
