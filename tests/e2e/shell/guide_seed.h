#pragma once

// A guide with steps and real PNG screenshots written straight into the
// storage of a running program (its database and its images folder), as a
// finished recording leaves them.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "util/rgba_image.h"

namespace tesmora::e2e {

struct SeededStep {
  std::string text;
  uint32_t width = 0, height = 0;  // 0: the step has no screenshot
};

// The screenshot a seeded step of this size gets: red follows x, green
// follows y (both modulo 256), blue is 120.
RgbaImage seeded_screenshot(uint32_t width, uint32_t height);

// Writes the guide into `storage` (the folder holding tesmora.db). Fails the
// test when the database refuses it.
void seed_guide(const std::filesystem::path& storage, const std::string& id, const std::string& title,
                const std::vector<SeededStep>& steps);

// The id seed_guide gives the guide's step `number` (counted from 1).
std::string seeded_step_id(const std::string& guide, size_t number);

// What the database holds of a guide, read apart from the program.
struct StoredGuide {
  std::string title;
  // Each step's edited instruction and description in order, "" where there
  // is none.
  std::vector<std::string> edited;
  std::vector<std::string> descriptions;
};
StoredGuide read_guide(const std::filesystem::path& storage, const std::string& id);

}  // namespace tesmora::e2e
