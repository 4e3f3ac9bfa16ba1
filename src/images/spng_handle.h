#pragma once

// A libspng context that is freed with its owner.

#include <spng.h>

#include <memory>

namespace tesmora::images {

struct SpngDeleter {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using SpngHandle = std::unique_ptr<spng_ctx, SpngDeleter>;

}  // namespace tesmora::images
