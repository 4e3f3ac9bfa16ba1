#include "protocol_writer.h"

namespace tesmora::cmd {

ProtocolWriter::ProtocolWriter(const std::string& path) {
  if (path.empty()) {
    out_ = stdout;
  } else {
    out_ = std::fopen(path.c_str(), "w");
    owned_ = true;
  }
}

ProtocolWriter::~ProtocolWriter() {
  if (owned_ && out_) std::fclose(out_);
}

void ProtocolWriter::write(const nlohmann::ordered_json& record) {
  // Text that is not UTF-8 is replaced rather than losing the whole record.
  const std::string line = record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  std::lock_guard lock(mutex_);
  std::fputs(line.c_str(), out_);
  std::fflush(out_);
}

void ProtocolWriter::flush() {
  std::lock_guard lock(mutex_);
  std::fflush(out_);
}

}  // namespace tesmora::cmd
