#pragma once

// Semantic versions as release manifests write them ("1.2.3", "v1.2.3",
// "2.0.0-beta.2+build.7"), ordered by the semantic-versioning rules: build
// metadata is ignored, a pre-release sorts before its release.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace tesmora::updater {

struct Version {
  uint64_t major = 0;
  uint64_t minor = 0;
  uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers
  std::string text;                      // as written, trimmed, without a leading "v"
};

// Fails with "Not a version: <text>".
Result<Version> parse_version(std::string_view text);

std::strong_ordering compare_versions(const Version& a, const Version& b);

}  // namespace tesmora::updater
