/*
 * Checks that the machine GUID depends only on the id text in the file handed to
 * LinuxSystemIdentity, is absent when that file yields no id, and that the host name matches
 * gethostname.
 */
#include "platform/linux/system_identity.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "support/temp_dir.h"

namespace tesmora::platform::linux_backend {
namespace {

using tesmora::test::TempDir;

// The GUID literal expected below is derived from this id, so the two belong together.
constexpr const char* kMachineId = "0123456789abcdef0123456789abcdef";

std::filesystem::path fixture(const TempDir& tmp, const std::string& name, const std::string& text) {
  auto path = tmp / name;
  // The temporary stream closes at the end of this statement, so the text is on disk before a test
  // reads the path.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST(SystemIdentity, MachineGuidIsDerivedAndStable) {
  TempDir tmp;
  auto file = fixture(tmp, "machine-id", std::string(kMachineId) + "\n");
  auto guid = LinuxSystemIdentity(file).machine_guid();
  ASSERT_TRUE(guid.has_value());
  // Written into shared records: this value must never change.
  EXPECT_EQ(*guid, "ee72b368-2cb3-6847-6f23-9b689ffba345");
  EXPECT_TRUE(std::regex_match(*guid, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
  EXPECT_EQ(guid->find("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(LinuxSystemIdentity(file).machine_guid(), guid);

  // Blanks, a carriage return and extra newlines around the id must not alter the GUID.
  auto padded = fixture(tmp, "padded", std::string("  ") + kMachineId + "\r\n\n");
  EXPECT_EQ(LinuxSystemIdentity(padded).machine_guid(), guid);
  auto other = fixture(tmp, "other", "fedcba9876543210fedcba9876543210\n");
  EXPECT_NE(LinuxSystemIdentity(other).machine_guid(), guid);
}

TEST(SystemIdentity, MachineGuidAbsentWithoutAnId) {
  TempDir tmp;
  // The last path is the folder itself, which exists but cannot be read as a file.
  for (const auto& path : {tmp / "missing", fixture(tmp, "empty", ""), fixture(tmp, "blank", " \n"), tmp.path()}) {
    EXPECT_EQ(LinuxSystemIdentity(path).machine_guid(), std::nullopt) << path;
  }
}

TEST(SystemIdentity, HostNameIsTheKernelsName) {
  char buf[256] = {};
  // gethostname may leave a truncated name unterminated; the zeroed last byte, kept out of its
  // reach, ends the string.
  ASSERT_EQ(::gethostname(buf, sizeof buf - 1), 0);
  EXPECT_EQ(make_system_identity()->host_name(), std::string(buf));
}

}  // namespace
}  // namespace tesmora::platform::linux_backend
