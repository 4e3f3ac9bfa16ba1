#include "util/temp_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace tesmora {

Result<TempFolder> TempFolder::create(std::string_view prefix) {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) return err(ec.message());
  std::string templ = (base / (std::string(prefix) + "XXXXXX")).string();
  if (!::mkdtemp(templ.data())) return err(std::strerror(errno));
  return TempFolder(std::filesystem::path(templ));
}

TempFolder::TempFolder(std::filesystem::path path) : path_(std::move(path)) {
  on_exit_ = exit_cleanup::add([path = path_] {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  });
}

TempFolder::~TempFolder() {
  if (on_exit_ != 0) exit_cleanup::remove(on_exit_);
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace tesmora
