#include "recorder/recorder_services.h"

namespace tesmora::recorder {
namespace {

constexpr const char* kMissing = "not available in this program";

// Fails without calling the visitor; whatever is not overridden here keeps the base class's
// behaviour.
class NoAccessibility final : public platform::Accessibility {
 public:
  Status element_at_point(int32_t, int32_t, const Visitor&) override { return err(kMissing); }
  Status focused_element(const Visitor&) override { return err(kMissing); }
};

class NoScreen final : public platform::Screen {
 public:
  Result<std::vector<platform::MonitorInfo>> list_monitors() override { return err(kMissing); }
  Result<RgbaImage> capture_monitor(const platform::MonitorInfo&) override { return err(kMissing); }
  Status exclude_from_capture(std::string_view) override { return err(kMissing); }
};

class NoWindowInfo final : public platform::WindowInfo {
 public:
  Result<platform::ForegroundWindow> foreground_window() override { return err(kMissing); }
  Result<std::vector<platform::OwnWindow>> own_windows() override { return err(kMissing); }
};

}  // namespace

platform::Accessibility& accessibility_of(core::App& app) {
  // One object for the whole process, made at the first call, so the returned reference stays
  // valid after the function ends.
  static NoAccessibility none;
  auto& service = app.services().accessibility;
  return service ? *service : none;
}

platform::Screen& screen_of(core::App& app) {
  static NoScreen none;
  auto& service = app.services().screen;
  return service ? *service : none;
}

platform::WindowInfo& window_info_of(core::App& app) {
  static NoWindowInfo none;
  auto& service = app.services().window_info;
  return service ? *service : none;
}

}  // namespace tesmora::recorder
