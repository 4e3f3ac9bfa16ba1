#pragma once

// A work buffer kept by its thread between images of up to 4 MiB, such as
// the rows of a step frame (a fresh one each time costs its page faults
// again); larger ones are made for the one use and given back.

#include <cstddef>
#include <cstdint>

#include "util/rgba_image.h"

namespace tesmora::images {

class Scratch {
 public:
  // At least `bytes` bytes, their contents unset; valid until release() or
  // the next get().
  uint8_t* get(size_t bytes) {
    if (bytes > kKept) {
      large_.resize(bytes);
      return large_.data();
    }
    if (kept_.size() < bytes) kept_.resize(bytes);
    return kept_.data();
  }
  void release() { PixelBytes().swap(large_); }

 private:
  static constexpr size_t kKept = size_t{4} << 20;
  PixelBytes kept_, large_;
};

}  // namespace tesmora::images
