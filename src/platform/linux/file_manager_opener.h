#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/opener.h"

namespace tesmora::platform::linux_backend {

// Asks the session's file manager over D-Bus (the FileManager1 interface:
// ShowFolders, ShowItems) with file:// URIs; where no file manager answers,
// starts xdg-open with the folder as its one argument (never a shell, never
// the file itself, which xdg-open might run). Neither waits for the file
// manager: the D-Bus request expects no reply, xdg-open is not waited for.
class FileManagerOpener final : public Opener {
 public:
  struct Options {
    std::string service = "org.freedesktop.FileManager1";
    std::string xdg_open = "xdg-open";  // looked up in PATH when not a path
    int dbus_timeout_ms = 5000;         // for the bus's own answers
  };

  explicit FileManagerOpener(Options options);

  Status open_folder(const std::filesystem::path& folder) override;
  Status reveal_file(const std::filesystem::path& file) override;
  Status open_image(const std::filesystem::path& file) override;

 private:
  Status ask_file_manager(const char* method, const std::filesystem::path& path);
  Status start_xdg_open(const std::filesystem::path& path);

  Options options_;
};

std::shared_ptr<Opener> make_file_manager_opener();

// The file:// URI of a path (made absolute against the working folder).
std::string file_uri(const std::filesystem::path& path);

}  // namespace tesmora::platform::linux_backend
