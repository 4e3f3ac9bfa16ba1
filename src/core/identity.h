#pragma once

// Who did something: the machine id, the cleaned host name and the two
// together for file names. Nothing is cached; each call asks the system.

#include <string>
#include <string_view>

#include "platform/identity.h"

namespace tesmora::core {

inline constexpr std::string_view kUnknownDevice = "unknown-device";
inline constexpr std::string_view kUnknownPc = "unknown-pc";

// The system's machine GUID without surrounding White_Space, else
// "unknown-device". A GUID of blanks only gives the empty text.
std::string get_machine_id(const platform::SystemIdentity& identity);

// The host name as words joined by single blanks, at most 64 scalar values;
// "device" when nothing is left, "unknown-pc" when it cannot be read or is
// not valid UTF-8.
std::string get_host_name(const platform::SystemIdentity& identity);

// Every control character (U+0000..U+001F, U+007F..U+009F) and U+00A0 becomes
// a blank; everything else is kept in order.
std::string control_chars_to_spaces(std::string_view text);

// "<host name> [<machine id>]", cut to 200 scalar values.
std::string device_label(const platform::SystemIdentity& identity);

}  // namespace tesmora::core
