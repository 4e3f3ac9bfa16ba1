#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "util/embedded.h"

namespace tesmora {

// Decompresses one Brotli stream whose decoded size is known; nullopt when
// the data is not a valid stream of exactly that size.
std::optional<std::string> brotli_decompress(std::string_view data, std::size_t decoded_size);

// The bytes of an embedded file, decompressed when it is stored compressed;
// a new buffer on every call.
std::optional<std::string> embedded_contents(const EmbeddedFile& file);

}  // namespace tesmora
