#pragma once

// One AT-SPI accessible as an automation element. Used only on the
// accessibility thread.

#include <atspi/atspi.h>

#include "platform/accessibility.h"

namespace tesmora::platform::linux_backend {

ControlType control_type_of_role(AtspiRole role);

// Where a window's extents lie on the screen: toolkits that do not know
// their window's place (GTK 4 on X11) report extents relative to the
// window; (dx, dy) is added to them to get screen pixels.
struct Offset {
  int dx = 0;
  int dy = 0;
};

class AtspiElement final : public AutomationElement {
 public:
  // Takes over one reference of `accessible`.
  explicit AtspiElement(AtspiAccessible* accessible, Offset offset = {}) : accessible_(accessible), offset_(offset) {}
  ~AtspiElement() override;
  AtspiElement(const AtspiElement&) = delete;
  AtspiElement& operator=(const AtspiElement&) = delete;

  Result<std::string> name() override;
  Result<std::string> help_text() override;
  Result<ControlType> control_type() override;
  Result<std::string> automation_id() override;
  Result<ElementRect> bounding_rectangle() override;
  Result<bool> is_password() override;
  Result<Ptr> parent() override;
  Result<Ptr> first_child() override;
  Result<Ptr> next_sibling() override;
  Result<Ptr> previous_sibling() override;

 private:
  Result<Ptr> sibling(int step);
  Ptr wrap(AtspiAccessible* accessible) const;
  AtspiAccessible* accessible_;
  Offset offset_;
};

}  // namespace tesmora::platform::linux_backend
