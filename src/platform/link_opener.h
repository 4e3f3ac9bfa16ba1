#pragma once

// Hands an address (web, mail or telephone link) to the system's default
// handler, e.g. the browser. The caller checks which addresses may go.
// Linux backend: GIO's default handler for the URI (linux/).

#include <string_view>

#include "util/result.h"

namespace tesmora::platform {

class LinkOpener {
 public:
  virtual ~LinkOpener() = default;
  virtual Status open_url(std::string_view url) = 0;
};

}  // namespace tesmora::platform
