#pragma once

// A TurboJPEG compressor or decompressor that is destroyed with its owner.

#include <turbojpeg.h>

#include <memory>

namespace tesmora::images {

struct TjDeleter {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjDeleter>;

}  // namespace tesmora::images
