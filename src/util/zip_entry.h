#pragma once

// What every zip the program writes gives each entry, so the same contents
// always make the same archive bytes.

#include <zip.h>

namespace tesmora {

// Sets the entry's compression (`method` ZIP_CM_STORE or ZIP_CM_DEFLATE at
// `level`, 0 for libzip's default) and the fixed time 1980-01-01 00:00:00,
// the earliest a zip entry can hold. False when libzip refuses either.
bool set_zip_entry_method_and_time(zip_t* archive, zip_uint64_t index, zip_int32_t method, zip_uint32_t level);

}  // namespace tesmora
