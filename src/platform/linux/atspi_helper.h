#pragma once

// The accessibility tree read by a helper process of our own
// (tools/atspi-helper): a program with windows of its own has GTK's
// accessibility bridge on libatspi's one connection, which our queries must
// not share. The window a query is about is decided here, where the press
// that started it was seen (press_time_windows.h), and sent along.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/accessibility.h"

namespace tesmora::platform::linux_backend {

// Started on the first query; a helper that does not answer within
// `answer_timeout` is ended and started afresh on the next query. With a
// `switch_record` (desktop_accessibility.h), the desktop's accessibility is
// switched on while a recording runs, and what an earlier run left switched
// on is put back at once.
std::shared_ptr<Accessibility> make_atspi_helper_accessibility(
    std::filesystem::path helper, std::chrono::milliseconds answer_timeout = std::chrono::seconds(10),
    std::optional<std::filesystem::path> switch_record = std::nullopt);

// The helper beside this program's own executable.
std::filesystem::path atspi_helper_beside_executable();

}  // namespace tesmora::platform::linux_backend
