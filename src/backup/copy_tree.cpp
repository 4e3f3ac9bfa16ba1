/*
 * Mirrors a folder tree in a single walk, stopping at the first failure and leaving in place
 * whatever was already copied.
 */
#include "backup/copy_tree.h"

#include <system_error>

#include "util/create_folders.h"

namespace tesmora::backup {
namespace fs = std::filesystem;

Result<uint64_t> copy_tree(const fs::path& source, const fs::path& target, const TreeCopy& how) {
  std::error_code ec;
  auto walk_failed = [&] { return err(how.walk_error + ec.message()); };
  uint64_t copied = 0;
  for (fs::recursive_directory_iterator it(source, ec), end; it != end; it.increment(ec)) {
    if (ec) return walk_failed();
    const fs::file_status st = it->symlink_status(ec);
    if (ec) return walk_failed();
    // With source /a and target /b, /a/x/y.png goes to /b/x/y.png.
    const fs::path destination = target / fs::relative(it->path(), source);
    if (st.type() == fs::file_type::directory) {
      if (how.folders) TRY(create_folders(destination));
    } else if (st.type() == fs::file_type::regular) {
      TRY(create_folders(destination.parent_path()));
      fs::copy_file(it->path(), destination, fs::copy_options::overwrite_existing, ec);
      if (ec) return err(ec.message());
      ++copied;
      if (how.copied) how.copied(copied);
    }
  }
  // A failed open or increment leaves the iterator at the end, so the loop simply stops; this
  // check tells that apart from a finished walk.
  if (ec) return walk_failed();
  return copied;
}

}  // namespace tesmora::backup
