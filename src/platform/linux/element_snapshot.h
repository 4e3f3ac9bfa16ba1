#pragma once

// An element of the accessibility tree written down as JSON, so that it can
// leave the process that read it: its own properties, its parent's and the
// previous sibling's, and its descendants three levels deep (what the
// instruction rules of a step look at). Read back, it is an element again,
// whose navigation stays inside what was written down.

#include <nlohmann/json.hpp>

#include "platform/accessibility.h"

namespace tesmora::platform::linux_backend {

using SnapshotJson = nlohmann::json;

// Depth of the descendants written down, and their number at most.
inline constexpr int kSnapshotDepth = 3;
inline constexpr int kSnapshotMaxNodes = 128;

SnapshotJson snapshot_of(AutomationElement& element);

// nullptr for a JSON null. The element owns a copy of the JSON.
AutomationElement::Ptr element_from_snapshot(const SnapshotJson& snapshot);

}  // namespace tesmora::platform::linux_backend
