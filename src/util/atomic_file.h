#pragma once

// Files that readers must never see half written: the bytes go to a
// temporary name in the same folder, which is then renamed into place.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "util/result.h"

namespace tesmora {

// A hidden, unique name in the folder of `target` to write it under first:
// ".<name>.<id>.tmp", with the name part shortened so that the whole fits
// whenever the target's name does, less `reserve` bytes that another writer
// may append.
std::filesystem::path temporary_beside(const std::filesystem::path& target, std::size_t reserve = 0);
// A name temporary_beside makes: "." + name + "." + a UUID + ".tmp".
bool is_temporary_beside_name(std::string_view file_name);

// Writes `bytes` to `target`, replacing a file of that name.
Status write_file_atomically(const std::filesystem::path& target, std::string_view bytes);
// The same with bytes that come in pieces: `produce` hands each to the
// writer it is given. Its failure, or the writer's, leaves the target as it
// was.
using PieceWriter = std::function<Status(std::string_view)>;
Status write_file_atomically_in_pieces(const std::filesystem::path& target,
                                       const std::function<Status(const PieceWriter&)>& produce);
// The same for a writer that needs the file itself (to go back and write
// over what it wrote): `fill` gets the descriptor of the new, empty file.
Status write_file_atomically_through(const std::filesystem::path& target, const std::function<Status(int fd)>& fill);
// Creates `target` holding `bytes` only if no entry of that name exists:
// false when one does. Readers see either no file or the whole file (the
// bytes go to a temporary name that is then linked into place); on a file
// system without hard links the file is created exclusively and written.
Result<bool> create_file_exclusively(const std::filesystem::path& target, std::string_view bytes);

// A cap on how much of a chosen file is taken, and the error for a larger one.
struct SizeCap {
  std::uintmax_t max_bytes = std::numeric_limits<std::uintmax_t>::max();
  std::string_view too_large;
};

// Copies the regular file `source` to `target` the same way; a source
// larger than the cap leaves the target untouched.
Status copy_file_atomically(const std::filesystem::path& source, const std::filesystem::path& target, SizeCap cap = {});
// The bytes of the regular file `source` (a FIFO or a device is refused
// before any read), at most the cap. Without `follow_links` a link at
// `source` is refused too.
Result<std::string> read_regular_file(const std::filesystem::path& source, SizeCap cap = {}, bool follow_links = true);

}  // namespace tesmora
