/*
 * Turns the page's masked picture into PNG bytes, refusing empty or undecodable input.
 */
#include "commands/masked_image.h"

#include "commands/png_check.h"
#include "util/base64.h"

namespace tesmora::commands {

Result<std::string> decode_masked_image(std::string_view base64_image) {
  std::string_view text = base64_image;
  // Without a comma the whole text is decoded; "data:image/png;base64,iVBO" leaves "iVBO".
  if (auto comma = text.find(','); comma != std::string_view::npos) text.remove_prefix(comma + 1);
  std::string bytes = TRY(base64_decode(text));
  if (bytes.empty()) return err(std::string(kEmptyMaskedImage));
  if (!is_decodable_png(bytes)) return err(std::string(kUndecodableMaskedImage));
  return bytes;
}

}  // namespace tesmora::commands
