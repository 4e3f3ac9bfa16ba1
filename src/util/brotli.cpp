#include "util/brotli.h"

#include <brotli/decode.h>

namespace tesmora {

std::optional<std::string> brotli_decompress(std::string_view data, std::size_t decoded_size) {
  // One spare byte tells a stream that is longer than announced from an exact one.
  std::string out(decoded_size + 1, '\0');
  std::size_t size = out.size();
  auto result = BrotliDecoderDecompress(data.size(), reinterpret_cast<const uint8_t*>(data.data()), &size,
                                        reinterpret_cast<uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != decoded_size) return std::nullopt;
  out.resize(size);
  return out;
}

std::optional<std::string> embedded_contents(const EmbeddedFile& file) {
  if (!file.brotli) return std::string(file.bytes());
  return brotli_decompress(file.bytes(), file.raw_size);
}

}  // namespace tesmora
