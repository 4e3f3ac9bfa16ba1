#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace tesmora {

// One file carried inside the executable (see tools/embed).
struct EmbeddedFile {
  std::string_view name;
  const unsigned char* data;
  std::size_t size;      // bytes stored
  std::size_t raw_size;  // bytes before compression
  bool brotli;           // stored Brotli-compressed

  std::string_view bytes() const { return {reinterpret_cast<const char*>(data), size}; }
};

}  // namespace tesmora
