#pragma once

#include "platform/link_opener.h"

namespace tesmora::platform::linux_backend {

// Opens addresses with the handler the user's desktop names for their
// scheme (GIO); no shell is involved.
class GioLinkOpener : public LinkOpener {
 public:
  Status open_url(std::string_view url) override;
};

}  // namespace tesmora::platform::linux_backend
