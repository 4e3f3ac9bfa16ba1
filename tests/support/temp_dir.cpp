/*
 * Creates a uniquely named temporary folder and deletes it with the object.
 */
#include "support/temp_dir.h"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>

namespace tesmora::test {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tesmora-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Gives the owner access again, which a test may have removed; without it the removal could
  // fail.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

}  // namespace tesmora::test
