#pragma once

// The driver's output: one compact JSON record per line, written whole and
// flushed at once, from any thread.

#include <cstdio>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace tesmora::cmd {

class ProtocolWriter {
 public:
  // Standard output when `path` is empty.
  explicit ProtocolWriter(const std::string& path);
  ~ProtocolWriter();
  ProtocolWriter(const ProtocolWriter&) = delete;
  ProtocolWriter& operator=(const ProtocolWriter&) = delete;

  bool ok() const { return out_ != nullptr; }
  void write(const nlohmann::ordered_json& record);
  void flush();

 private:
  std::mutex mutex_;
  std::FILE* out_ = nullptr;
  bool owned_ = false;
};

}  // namespace tesmora::cmd
