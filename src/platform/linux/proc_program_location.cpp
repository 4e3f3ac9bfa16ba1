#include "platform/linux/proc_program_location.h"

namespace tesmora::platform::linux_backend {
namespace {

class ProcProgramLocation final : public ProgramLocation {
 public:
  ProcProgramLocation() : path_(running_program_file()) {}
  std::filesystem::path executable() const override { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

std::filesystem::path running_program_file() {
  std::error_code ignored;
  return std::filesystem::read_symlink("/proc/self/exe", ignored);
}

std::shared_ptr<ProgramLocation> make_proc_program_location() { return std::make_shared<ProcProgramLocation>(); }

}  // namespace tesmora::platform::linux_backend
