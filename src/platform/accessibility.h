#pragma once

// The accessibility tree: the element under a point and the focused element.
// Linux backend: AT-SPI2, every call on one dedicated thread with short
// time-outs (libatspi is not thread-safe); double: a tree of made-up
// elements.
//
// Elements are only valid inside the visitor they are handed to; the visitor
// runs on the service's own thread while the caller waits.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "util/result.h"

namespace tesmora::platform {

// Control types by their numeric ids; the Linux backend maps AT-SPI roles
// onto these.
enum class ControlType : int32_t {
  Button = 50000,
  CheckBox = 50002,
  ComboBox = 50003,
  Edit = 50004,
  Hyperlink = 50005,
  Image = 50006,
  ListItem = 50007,
  List = 50008,
  MenuItem = 50011,
  ProgressBar = 50012,
  RadioButton = 50013,
  Slider = 50015,
  Spinner = 50016,
  TabItem = 50019,
  Text = 50020,
  ToolBar = 50021,
  TreeItem = 50024,
  Group = 50026,
  Window = 50032,
  Pane = 50033,
  TitleBar = 50037,
  Other = 0,
};

struct ElementRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

class AutomationElement {
 public:
  using Ptr = std::unique_ptr<AutomationElement>;
  virtual ~AutomationElement() = default;
  // Name, or the name of its label (labelled-by) when it has none.
  virtual Result<std::string> name() = 0;
  virtual Result<std::string> help_text() = 0;
  virtual Result<ControlType> control_type() = 0;
  virtual Result<std::string> automation_id() = 0;
  virtual Result<ElementRect> bounding_rectangle() = 0;
  // A password field: what is typed into it is secret.
  virtual Result<bool> is_password() = 0;
  // Navigation answers nullptr when there is no such element.
  virtual Result<Ptr> parent() = 0;
  virtual Result<Ptr> first_child() = 0;
  virtual Result<Ptr> next_sibling() = 0;
  virtual Result<Ptr> previous_sibling() = 0;
};

class Accessibility {
 public:
  // Receives the element, or nullptr when the query found none or failed.
  using Visitor = std::function<void(AutomationElement*)>;
  virtual ~Accessibility() = default;
  // Both fail only when the accessibility service cannot be reached at all.
  virtual Status element_at_point(int32_t x, int32_t y, const Visitor& visit) = 0;
  virtual Status focused_element(const Visitor& visit) = 0;
  // While on (a recording runs), the service may read ahead what lies under
  // a resting pointer, so that a click is described as things were when its
  // button went down, however quickly the program under it reacts.
  virtual void follow_pointer(bool /*on*/) {}
  // While on (from the start of a recording to its stop), the desktop's
  // accessibility is switched on, so that programs that expose their
  // elements only then are described like any other; off puts back what
  // was found.
  virtual void keep_desktop_accessible(bool /*on*/) {}
};

}  // namespace tesmora::platform
