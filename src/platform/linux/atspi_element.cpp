/*
 * Answers questions about one accessible object over AT-SPI: name, role, rectangle and neighbours
 * in the tree. Each element owns one reference to its object and carries a screen offset, which it
 * hands on to the elements reached from it so that their rectangles stay comparable. Failures come
 * back as error values built from the GError, while a neighbour that does not exist is a null
 * pointer and no error. Reading a name can fall back on the labelled-by relation, and looking for
 * the previous sibling goes by rectangles before tree order.
 */
#include "platform/linux/atspi_element.h"

#include "util/saturate.h"

#include <algorithm>
#include <optional>
#include <string>

namespace tesmora::platform::linux_backend {
namespace {

// Takes a GError into an error value.
Error from_gerror(GError* error) {
  // The text is copied before the GError that owns it is freed. A null error is accepted and gives
  // the general message, for calls that return nothing without saying why.
  std::string message = error && error->message ? error->message : "accessibility call failed";
  if (error) g_error_free(error);
  return err(std::move(message));
}

// Takes a g_malloc'ed string.
std::string take(gchar* text) {
  // Null becomes an empty string, so callers that pass no GError can treat a failed call like an
  // empty answer.
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

// Bounds of the search for the label in front of a field.
constexpr gint kMaxSiblingsLookedAt = 200;
// With a field starting at x = 100, a label ending at 104 still counts as in front of it, one
// ending at 105 does not.
constexpr int kEdgeSlack = 4;       // pixels a label may reach into its field
constexpr int kMinAboveReach = 24;  // how far above a label may stand, at least

// The name of the first label of a labelled-by relation.
std::string label_name(AtspiAccessible* accessible) {
  // A failure here is swallowed and gives an empty string: the label is only a fallback, so the
  // element then simply has no name.
  GError* error = nullptr;
  GArray* relations = atspi_accessible_get_relation_set(accessible, &error);
  if (!relations) {
    if (error) g_error_free(error);
    return "";
  }
  std::string name;
  // Both loops stop at the first target with a non-empty name; labels without text are passed
  // over.
  for (guint i = 0; i < relations->len && name.empty(); ++i) {
    auto* relation = g_array_index(relations, AtspiRelation*, i);
    if (atspi_relation_get_relation_type(relation) != ATSPI_RELATION_LABELLED_BY) continue;
    for (gint t = 0; t < atspi_relation_get_n_targets(relation) && name.empty(); ++t) {
      AtspiAccessible* target = atspi_relation_get_target(relation, t);
      if (!target) continue;
      name = take(atspi_accessible_get_name(target, nullptr));
      g_object_unref(target);
    }
  }
  // Freeing the array does not release the relations in it, so each one is released first,
  // including those the search never reached.
  for (guint i = 0; i < relations->len; ++i) g_object_unref(g_array_index(relations, AtspiRelation*, i));
  g_array_free(relations, TRUE);
  return name;
}

}  // namespace

// Many roles fold into one type, so the role cannot be recovered from the result: a password field
// comes out as Edit like any other entry.
ControlType control_type_of_role(AtspiRole role) {
  switch (role) {
    case ATSPI_ROLE_PUSH_BUTTON:
    case ATSPI_ROLE_TOGGLE_BUTTON:
    case ATSPI_ROLE_PUSH_BUTTON_MENU: return ControlType::Button;
    case ATSPI_ROLE_CHECK_BOX: return ControlType::CheckBox;
    case ATSPI_ROLE_COMBO_BOX: return ControlType::ComboBox;
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_PASSWORD_TEXT:
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_DOCUMENT_TEXT:
    case ATSPI_ROLE_EDITBAR:
    case ATSPI_ROLE_TERMINAL: return ControlType::Edit;
    case ATSPI_ROLE_LINK: return ControlType::Hyperlink;
    case ATSPI_ROLE_IMAGE:
    case ATSPI_ROLE_ICON: return ControlType::Image;
    case ATSPI_ROLE_LIST_ITEM:
    case ATSPI_ROLE_TABLE_CELL:
    case ATSPI_ROLE_TABLE_ROW: return ControlType::ListItem;
    case ATSPI_ROLE_LIST:
    case ATSPI_ROLE_LIST_BOX:
    case ATSPI_ROLE_TABLE:
    case ATSPI_ROLE_TREE_TABLE:
    case ATSPI_ROLE_TREE:
    // A notebook's strip of tabs: the list the tabs are items of.
    case ATSPI_ROLE_PAGE_TAB_LIST: return ControlType::List;
    case ATSPI_ROLE_MENU:
    case ATSPI_ROLE_MENU_ITEM:
    case ATSPI_ROLE_CHECK_MENU_ITEM:
    case ATSPI_ROLE_RADIO_MENU_ITEM:
    case ATSPI_ROLE_TEAROFF_MENU_ITEM: return ControlType::MenuItem;
    case ATSPI_ROLE_PROGRESS_BAR:
    case ATSPI_ROLE_LEVEL_BAR: return ControlType::ProgressBar;
    case ATSPI_ROLE_RADIO_BUTTON: return ControlType::RadioButton;
    case ATSPI_ROLE_SLIDER: return ControlType::Slider;
    case ATSPI_ROLE_SPIN_BUTTON: return ControlType::Spinner;
    case ATSPI_ROLE_PAGE_TAB: return ControlType::TabItem;
    case ATSPI_ROLE_LABEL:
    case ATSPI_ROLE_STATIC:
    case ATSPI_ROLE_CAPTION:
    case ATSPI_ROLE_HEADING:
    case ATSPI_ROLE_PARAGRAPH: return ControlType::Text;
    case ATSPI_ROLE_TOOL_BAR: return ControlType::ToolBar;
    case ATSPI_ROLE_TREE_ITEM: return ControlType::TreeItem;
    case ATSPI_ROLE_GROUPING:
    case ATSPI_ROLE_FORM:
    case ATSPI_ROLE_SECTION: return ControlType::Group;
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW:
    case ATSPI_ROLE_DIALOG:
    case ATSPI_ROLE_ALERT:
    case ATSPI_ROLE_FILE_CHOOSER: return ControlType::Window;
    case ATSPI_ROLE_PANEL:
    case ATSPI_ROLE_FILLER:
    case ATSPI_ROLE_SCROLL_PANE:
    case ATSPI_ROLE_SPLIT_PANE:
    case ATSPI_ROLE_VIEWPORT: return ControlType::Pane;
    default: return ControlType::Other;
  }
}

AtspiElement::~AtspiElement() { g_object_unref(accessible_); }

// Takes over the caller's reference, which the new element's destructor releases. Do not unref an
// object after passing it here.
AutomationElement::Ptr AtspiElement::wrap(AtspiAccessible* accessible) const {
  if (!accessible) return nullptr;
  return std::make_unique<AtspiElement>(accessible, offset_);
}

Result<std::string> AtspiElement::name() {
  GError* error = nullptr;
  gchar* text = atspi_accessible_get_name(accessible_, &error);
  if (error) return from_gerror(error);
  std::string name = take(text);
  // A field without a name of its own is named by its label.
  return name.empty() ? label_name(accessible_) : name;
}

Result<std::string> AtspiElement::help_text() {
  GError* error = nullptr;
  gchar* text = atspi_accessible_get_description(accessible_, &error);
  if (error) return from_gerror(error);
  return take(text);
}

Result<ControlType> AtspiElement::control_type() {
  GError* error = nullptr;
  AtspiRole role = atspi_accessible_get_role(accessible_, &error);
  if (error) return from_gerror(error);
  return control_type_of_role(role);
}

Result<std::string> AtspiElement::automation_id() {
  GError* error = nullptr;
  gchar* text = atspi_accessible_get_accessible_id(accessible_, &error);
  if (error) return from_gerror(error);
  return take(text);
}

Result<ElementRect> AtspiElement::bounding_rectangle() {
  AtspiComponent* component = atspi_accessible_get_component_iface(accessible_);
  if (!component) return err("no component");
  GError* error = nullptr;
  AtspiRect* rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
  // Released before the result is checked, so the failure path does not leak it.
  g_object_unref(component);
  if (!rect) return from_gerror(error);
  // Toolkits report odd extents for hidden parts (x near INT_MIN): the far
  // edges are summed wide and clamped into range.
  const double left = static_cast<double>(rect->x) + offset_.dx;
  const double top = static_cast<double>(rect->y) + offset_.dy;
  // Doubles hold these 32-bit sums exactly. A left edge of 2147483640 with width 100 gives
  // 2147483740, which is clamped to 2147483647 where an int sum would overflow.
  ElementRect out{sat_i32(left), sat_i32(top), sat_i32(left + rect->width), sat_i32(top + rect->height)};
  g_free(rect);
  return out;
}

Result<bool> AtspiElement::is_password() {
  GError* error = nullptr;
  // Asks for the role itself, since control_type() no longer tells a password field from a plain
  // one.
  AtspiRole role = atspi_accessible_get_role(accessible_, &error);
  if (error) return from_gerror(error);
  return role == ATSPI_ROLE_PASSWORD_TEXT;
}

Result<AutomationElement::Ptr> AtspiElement::parent() {
  GError* error = nullptr;
  AtspiAccessible* parent = atspi_accessible_get_parent(accessible_, &error);
  if (error) return from_gerror(error);
  if (!parent) return Ptr{};
  // A window's parent is its application, which names no control.
  AtspiRole role = atspi_accessible_get_role(parent, nullptr);
  // The walk upwards ends here with null. No wrapper takes the parent, so its reference is dropped
  // by hand.
  if (role == ATSPI_ROLE_APPLICATION || role == ATSPI_ROLE_DESKTOP_FRAME) {
    g_object_unref(parent);
    return Ptr{};
  }
  return wrap(parent);
}

Result<AutomationElement::Ptr> AtspiElement::first_child() {
  GError* error = nullptr;
  gint count = atspi_accessible_get_child_count(accessible_, &error);
  if (error) return from_gerror(error);
  if (count <= 0) return Ptr{};
  AtspiAccessible* child = atspi_accessible_get_child_at_index(accessible_, 0, &error);
  if (error) return from_gerror(error);
  return wrap(child);
}

// Moves by step in tree order. In a parent with 3 children, index 2 and step +1 give 3, which is
// out of range, so the result is null and not an error.
Result<AutomationElement::Ptr> AtspiElement::sibling(int step) {
  GError* error = nullptr;
  AtspiAccessible* parent = atspi_accessible_get_parent(accessible_, &error);
  if (error) return from_gerror(error);
  if (!parent) return Ptr{};
  gint index = atspi_accessible_get_index_in_parent(accessible_, &error);
  // A GLib call must not be given an error that is already set, so after a failed index the count
  // is not asked for.
  gint count = error ? 0 : atspi_accessible_get_child_count(parent, &error);
  AtspiAccessible* sibling = nullptr;
  if (!error && index + step >= 0 && index + step < count)
    sibling = atspi_accessible_get_child_at_index(parent, index + step, &error);
  g_object_unref(parent);
  if (error) return from_gerror(error);
  return wrap(sibling);
}

Result<AutomationElement::Ptr> AtspiElement::next_sibling() { return sibling(+1); }

// The sibling in front of this element on screen: the nearest one ending
// left of it on the same row, else the nearest one just above it. Tree
// order does not say this (a GtkGrid lists its children in reverse); only
// when the extents cannot be read does the tree's previous sibling stand in.
Result<AutomationElement::Ptr> AtspiElement::previous_sibling() {
  auto own = bounding_rectangle();
  // An empty rectangle cannot be compared with others, so it is treated like an unreadable one.
  if (!own.ok() || own->right <= own->left || own->bottom <= own->top) return sibling(-1);
  GError* error = nullptr;
  AtspiAccessible* parent = atspi_accessible_get_parent(accessible_, &error);
  if (error) return from_gerror(error);
  if (!parent) return Ptr{};
  // Limits the calls made for parents with very many children; siblings from index 200 on are not
  // considered.
  const gint count = std::min(atspi_accessible_get_child_count(parent, nullptr), kMaxSiblingsLookedAt);
  const ElementRect me = *own;
  // Wide arithmetic: extents may lie anywhere in the 32-bit range.
  using Wide = int64_t;
  const Wide my_height = Wide{me.bottom} - me.top;
  AtspiAccessible* left_of = nullptr;
  AtspiAccessible* above = nullptr;
  Wide left_edge = 0, above_edge = 0;
  for (gint i = 0; i < count; ++i) {
    AtspiAccessible* child = atspi_accessible_get_child_at_index(parent, i, nullptr);
    if (!child) continue;
    std::optional<ElementRect> r;
    if (child != accessible_) {
      // The probe's destructor releases a reference, so it gets an extra one and child stays valid
      // for the code below. It shares this element's offset, so both rectangles are in the same
      // coordinates.
      AtspiElement probe(static_cast<AtspiAccessible*>(g_object_ref(child)), offset_);
      if (auto got = probe.bounding_rectangle(); got.ok() && got->right > got->left && got->bottom > got->top) r = *got;
    }
    bool kept = false;
    if (r) {
      const Wide overlap_y = Wide{std::min(r->bottom, me.bottom)} - std::max(r->top, me.top);
      const Wide overlap_x = Wide{std::min(r->right, me.right)} - std::max(r->left, me.left);
      // Same row means the overlap is at least half the shorter height. A label at 24 to 40 beside
      // a field at 20 to 44 overlaps by 16, and 32 >= 16 holds; a label at 0 to 16 over a field at
      // 10 to 34 overlaps by 6, and 12 >= 16 fails.
      const bool same_row = overlap_y * 2 >= std::min(my_height, Wide{r->bottom} - r->top);
      if (same_row && r->right <= Wide{me.left} + kEdgeSlack && (!left_of || r->right > left_edge)) {
        if (left_of) g_object_unref(left_of);
        // The child's reference moves into left_of, and kept stops the release below. On equal
        // edges the earlier child stays, as the comparison is strict.
        left_of = child, left_edge = r->right, kept = true;
      } else if (!same_row && overlap_x > 0 && r->bottom <= Wide{me.top} + kEdgeSlack &&
                 Wide{me.top} - r->bottom <= std::max(my_height, Wide{kMinAboveReach}) &&
                 (!above || r->bottom > above_edge)) {
        if (above) g_object_unref(above);
        // The reach is the field's height but at least 24: for a field 20 high with its top at
        // 100, a label ending at 76 is accepted and one ending at 75 is too far away.
        above = child, above_edge = r->bottom, kept = true;
      }
    }
    if (!kept) g_object_unref(child);
  }
  g_object_unref(parent);
  // A sibling to the left wins over one above, however near that is; the loser still holds a
  // reference to drop.
  if (left_of) {
    if (above) g_object_unref(above);
    return wrap(left_of);
  }
  // With no candidate at all this is null; tree order is not tried again.
  return wrap(above);
}

}  // namespace tesmora::platform::linux_backend
