#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/opener.h"

namespace tesmora::platform::testing {

// Records every request instead of starting a file manager. A test can make
// the next requests fail with a text, as a program that cannot be started.
class RecordingOpener final : public Opener {
 public:
  struct Request {
    std::string kind;  // "open_folder" or "reveal_file"
    std::filesystem::path path;
    bool operator==(const Request&) const = default;
  };

  Status open_folder(const std::filesystem::path& folder) override;
  Status reveal_file(const std::filesystem::path& file) override;

  std::vector<Request> requests() const;
  void fail_with(std::optional<std::string> error);
  // Called for each request, on the caller's thread.
  void on_request(std::function<void(const Request&)> listener);

 private:
  Status record(Request request);

  mutable std::mutex mutex_;
  std::vector<Request> requests_;
  std::optional<std::string> error_;
  std::function<void(const Request&)> listener_;
};

}  // namespace tesmora::platform::testing
