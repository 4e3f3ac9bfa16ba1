/*
 * Gives a zip entry its compression, then a fixed time, skipping the time if libzip refuses the
 * compression.
 */
#include "util/zip_entry.h"

namespace tesmora {
namespace {

// 1980-01-01 00:00:00 in MS-DOS form.
constexpr zip_uint16_t kDosTime = 0;
// Years since 1980, month and day, packed from bits 9, 5 and 0.
constexpr zip_uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;

}  // namespace

bool set_zip_entry_method_and_time(zip_t* archive, zip_uint64_t index, zip_int32_t method, zip_uint32_t level) {
  return zip_set_file_compression(archive, index, method, level) == 0 &&
         zip_file_set_dostime(archive, index, kDosTime, kDosDate, 0) == 0;
}

}  // namespace tesmora
