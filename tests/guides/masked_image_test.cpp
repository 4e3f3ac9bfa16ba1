// Saving a masked screenshot: a PNG in Base64 replaces the step's file.

#include <gtest/gtest.h>

#include "commands/masked_image.h"
#include "guides/guide_core.h"
#include "util/base64.h"
#include "util/id.h"

namespace tesmora::guides_test {
namespace {

// Sends save_masked_image against a guide that owns one step with a screenshot, then checks the
// file, the mask flag, the guide's version and the folder together. The members build on each
// other in declaration order: the guide needs the core, the step needs the guide, and the path
// needs the step. Each case makes its own Masking, so versions start at 0 and no earlier write
// shows through. Refusals end in expect_unchanged, which compares all four with their starting
// state.
struct Masking {
  GuideCore core;
  std::string guide = core.new_guide();
  db::Step step = core.add_step(guide, 1, true);
  fs::path shot = core.storage() / step.image_path;

  Json args(const std::string& base64) const {
    return {{"id", step.id}, {"projectId", guide}, {"base64Image", base64}};
  }
  // The screenshot, the flag and the guide's version as they were.
  void expect_unchanged() {
    EXPECT_EQ(read_file(shot), tiny_png(10));
    EXPECT_FALSE(core.step_row(step.id)->is_masked);
    EXPECT_EQ(core.stamp(guide).collaboration_version, 0);
    EXPECT_EQ(files_under(shot.parent_path()).size(), 1u) << "a temporary file was left behind";
  }
};

TEST(SaveMaskedImage, ReplacesTheScreenshotAndMarksTheStep) {
  const std::string png = tiny_png(200, 5, 4);
  // Both forms the command accepts: bare Base64 and a data URL, whose prefix is not part of the
  // encoded bytes.
  for (const std::string prefix : {"", "data:image/png;base64,"}) {
    SCOPED_TRACE(prefix);
    Masking m;
    EXPECT_EQ(m.core.ok("save_masked_image", m.args(prefix + base64_encode(png))), nullptr);
    EXPECT_EQ(read_file(m.shot), png);
    EXPECT_TRUE(m.core.step_row(m.step.id)->is_masked);
    EXPECT_EQ(m.core.stamp(m.guide).collaboration_version, 1);
    EXPECT_EQ(files_under(m.shot.parent_path()).size(), 1u);
  }
}

TEST(SaveMaskedImage, RefusesWhatIsNotAPngInBase64) {
  std::string unpadded = base64_encode(tiny_png(200, 5, 4));
  // Without a trailing '=' the loop below would strip nothing, and the "unpadded" case would send
  // valid input.
  ASSERT_EQ(unpadded.back(), '=');
  while (unpadded.back() == '=') unpadded.pop_back();
  std::string broken_crc = tiny_png(200, 5, 4);
  // XOR with a non-zero value is certain to change the byte. The length stays the same and the
  // text is still valid Base64, so only decoding the image can notice.
  broken_crc[broken_crc.size() - 20] ^= 0x55;  // inside the pixel data
  const std::string png = tiny_png(200, 5, 4);

  // The first five texts fail as Base64, the next two hold no data, and the last three decode to
  // bytes that are no readable PNG. Offsets count from after the data URL prefix: in "Zm9v,Zg=="
  // the comma (44) is at offset 4. "Zh==" encodes one byte, so the low four bits of 'h' (104)
  // would have to be zero.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {unpadded, "Invalid padding"},
      {"data:image/png;base64,Zm9vY", "Invalid input length: 5"},
      {"Zh==", "Invalid last symbol 104, offset 1."},
      {"data:image/png;base64,Zm9v,Zg==", "Invalid symbol 44, offset 4."},
      {"Zm9v Yg==", "Invalid symbol 32, offset 4."},
      {"", std::string(commands::kEmptyMaskedImage)},
      {"data:image/png;base64,", std::string(commands::kEmptyMaskedImage)},
      {base64_encode("hello"), std::string(commands::kUndecodableMaskedImage)},
      {base64_encode(png.substr(0, png.size() / 2)), std::string(commands::kUndecodableMaskedImage)},
      {base64_encode(broken_crc), std::string(commands::kUndecodableMaskedImage)},
  };
  for (const auto& [text, error] : cases) {
    SCOPED_TRACE(text);
    Masking m;
    EXPECT_EQ(m.core.error("save_masked_image", m.args(text)), error);
    m.expect_unchanged();
  }
}

TEST(SaveMaskedImage, RefusalsBeforeTheWriteChangeNothing) {
  // A valid image, so each refusal below comes from the step or its guide.
  const std::string image = base64_encode(tiny_png(77));
  {
    Masking m;
    EXPECT_EQ(
        m.core.error("save_masked_image", {{"id", new_uuid_v4()}, {"projectId", m.guide}, {"base64Image", image}}),
        "Step not found");
    m.expect_unchanged();
  }
  {
    Masking m;
    // Added without a screenshot, so there is no file to replace.
    const db::Step blank = m.core.add_step(m.guide, 2);
    EXPECT_EQ(m.core.error("save_masked_image", {{"id", blank.id}, {"projectId", m.guide}, {"base64Image", image}}),
              "The step has no screenshot.");
    EXPECT_FALSE(m.core.step_row(blank.id)->is_masked);
  }
  {
    // The step's own guide is locked although the guide the page named is
    // free: nothing is written, not even the file.
    Masking m;
    const std::string named = m.core.new_guide("Named");
    m.core.lock_guide(m.guide, std::chrono::minutes(1));
    EXPECT_EQ(m.core.error("save_masked_image", {{"id", m.step.id}, {"projectId", named}, {"base64Image", image}}),
              "Project is locked by another user.");
    m.expect_unchanged();
  }
}

// A file that cannot be replaced answers the system's text and leaves the
// flag and the guide as they were.
TEST(SaveMaskedImage, AFailedWriteLeavesTheStepUnmasked) {
  Masking m;
  fs::remove(m.shot);
  // A directory under the screenshot's name makes the replacement fail in the file system, after
  // the image and the step have passed their checks.
  fs::create_directory(m.shot);
  EXPECT_EQ(m.core.error("save_masked_image", m.args(base64_encode(tiny_png(1)))), "Is a directory");
  EXPECT_FALSE(m.core.step_row(m.step.id)->is_masked);
  EXPECT_EQ(m.core.stamp(m.guide).collaboration_version, 0);
  // The directory itself does not count as a file, so zero means that no temporary file stayed
  // beside it.
  EXPECT_EQ(files_under(m.shot.parent_path()).size(), 0u);
}

}  // namespace
}  // namespace tesmora::guides_test
