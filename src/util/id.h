#pragma once

#include <string>
#include <string_view>

#include "util/result.h"

namespace tesmora {

inline constexpr std::string_view kInvalidIdentifier = "Invalid identifier format.";

// A new random (version 4) UUID in lower-case 8-4-4-4-12 form.
std::string new_uuid_v4();

// The commands' identifier check: after trimming White_Space from both ends,
// the text must be a UUID as 32 hex digits, 8-4-4-4-12, that form in braces
// or behind "urn:uuid:". The check only tests; callers keep the text as sent.
bool is_identifier(std::string_view text);
Status check_identifier(std::string_view text);

// An id that becomes a file or folder name must not leave its folder: empty,
// a separator, NUL, ":" or a "."/".." name are refused.
bool is_safe_path_component(std::string_view id);
Status check_path_id(std::string_view id);

// True for the canonical 36-character 8-4-4-4-12 form (either case).
bool is_canonical_uuid(std::string_view text);

}  // namespace tesmora
