/*
 * Both opener calls end in one function that, under a mutex, either returns the set error or
 * stores the request; a refused request is neither stored nor announced.
 */
#include "platform/testing/recording_opener.h"

namespace tesmora::platform::testing {

Status RecordingOpener::open_folder(const std::filesystem::path& folder) { return record({"open_folder", folder}); }

Status RecordingOpener::reveal_file(const std::filesystem::path& file) { return record({"reveal_file", file}); }

Status RecordingOpener::record(Request request) {
  std::function<void(const Request&)> listener;
  {
    std::lock_guard lock(mutex_);
    if (error_) return err(*error_);
    requests_.push_back(request);
    // Copied so that the listener runs after the lock is released; under the lock, a listener
    // calling requests() would deadlock.
    listener = listener_;
  }
  if (listener) listener(request);
  return {};
}

std::vector<RecordingOpener::Request> RecordingOpener::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void RecordingOpener::fail_with(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  // Stays in force for later requests until nullopt is passed.
  error_ = std::move(error);
}

void RecordingOpener::on_request(std::function<void(const Request&)> listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

}  // namespace tesmora::platform::testing
