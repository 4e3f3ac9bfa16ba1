// The step pictures kept between exports: found again only for the same
// inputs, never taken when damaged, and bounded in size.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "exporter/image_fixtures.h"
#include "exporter/images/frame_cache.h"
#include "support/temp_dir.h"
#include "util/hash.h"

namespace tesmora::exporter {
namespace {

namespace fs = std::filesystem;

struct Library {
  tesmora::test::TempDir dir;
  tesmora::test::TempDir cache_dir;
  FrameCache cache{cache_dir.path() / "frames"};

  Library() { test::write_png(dir / "projects/p/images/a.png", test::coded_image(320, 200)); }

  static Step step() {
    Step s;
    s.id = "s1";
    s.project_id = "p";
    s.action_type = "click";
    s.image_path = "projects/p/images/a.png";
    s.click_x = 100;
    s.click_y = 50;
    return s;
  }
  std::optional<std::string> picture(const Step& s, std::optional<Rgba> ring, PictureFormat format, bool cached) {
    return step_picture(s, dir.path(), ring, format, cached ? &cache : nullptr);
  }
  std::vector<fs::path> entries() const {
    std::vector<fs::path> out;
    for (const auto& entry : fs::recursive_directory_iterator(cache.folder())) {
      if (entry.is_regular_file()) out.push_back(entry.path());
    }
    return out;
  }
};

// Every input that changes the picture makes one of its own, the same as
// made without the cache; asked again, each comes from the cache.
TEST(FrameCache, EachInputOfAPictureMakesItsOwnEntry) {
  Library lib;
  const Rgba red{255, 0, 0, 255};
  struct Variant {
    std::string name;
    std::function<void(Step&, std::optional<Rgba>&, PictureFormat&)> change;
  };
  const std::vector<Variant> variants = {
      {"as recorded", [](Step&, std::optional<Rgba>&, PictureFormat&) {}},
      {"click moved", [](Step& s, std::optional<Rgba>&, PictureFormat&) { s.click_x = 101; }},
      {"zoomed", [](Step& s, std::optional<Rgba>&, PictureFormat&) { s.viewport_zoom = 1.5; }},
      {"framed", [](Step& s, std::optional<Rgba>&, PictureFormat&) { s.viewport_x = 7; }},
      {"typed, no ring", [](Step& s, std::optional<Rgba>&, PictureFormat&) { s.action_type = "type"; }},
      {"ring colour", [&](Step&, std::optional<Rgba>& ring, PictureFormat&) { ring = red; }},
      {"as JPEG", [](Step&, std::optional<Rgba>&, PictureFormat& f) { f = PictureFormat::PrintJpeg; }},
  };
  for (std::size_t i = 0; i < variants.size(); ++i) {
    SCOPED_TRACE(variants[i].name);
    Step s = Library::step();
    std::optional<Rgba> ring = Rgba{0, 120, 255, 255};
    PictureFormat format = PictureFormat::Png;
    variants[i].change(s, ring, format);
    const auto made = lib.picture(s, ring, format, false);
    ASSERT_TRUE(made);
    EXPECT_EQ(lib.picture(s, ring, format, true), made);
    EXPECT_EQ(lib.entries().size(), i + 1);
    EXPECT_EQ(lib.picture(s, ring, format, true), made);
    EXPECT_EQ(lib.entries().size(), i + 1);
  }
  // Another screenshot under the same name is another picture.
  test::write_png(lib.dir / "projects/p/images/a.png", test::coded_image(321, 200));
  const auto made = lib.picture(Library::step(), Rgba{0, 120, 255, 255}, PictureFormat::Png, false);
  EXPECT_EQ(lib.picture(Library::step(), Rgba{0, 120, 255, 255}, PictureFormat::Png, true), made);
  EXPECT_EQ(lib.entries().size(), variants.size() + 1);
  // A screenshot outside the library is none, with the cache as without.
  Step outside = Library::step();
  outside.image_path = "projects/p/../../x.png";
  EXPECT_EQ(lib.picture(outside, std::nullopt, PictureFormat::Png, true), std::nullopt);
}

TEST(FrameCache, AnEntryIsTakenOnlyWhenItChecksOut) {
  Library lib;
  const Step s = Library::step();
  const auto made = lib.picture(s, std::nullopt, PictureFormat::Png, true);
  ASSERT_TRUE(made);
  ASSERT_EQ(lib.entries().size(), 1u);
  const fs::path entry = lib.entries().front();
  // A whole entry is used as it is (here one put there by the test).
  const std::string other = "\x89PNG\r\n\x1a\nkept";
  const Sha256Digest digest = sha256(other);
  test::write_bytes(entry, other + std::string(reinterpret_cast<const char*>(digest.data()), digest.size()));
  EXPECT_EQ(lib.picture(s, std::nullopt, PictureFormat::Png, true), other);
  // Cut short, changed, or not a picture of the format: made again.
  for (const std::string& bad :
       {other.substr(0, 10), other + std::string(32, 'x'),
        std::string("kept") + std::string(reinterpret_cast<const char*>(sha256("kept").data()), 32)}) {
    test::write_bytes(entry, bad);
    EXPECT_EQ(lib.picture(s, std::nullopt, PictureFormat::Png, true), made);
  }
}

TEST(FrameCache, PastItsBoundTheEntriesUsedLongestAgoGo) {
  tesmora::test::TempDir dir;
  const std::string bytes(1000, 'x');
  FrameCache cache(dir / "frames", 10'000);
  auto key = [](int i) { return sha256_hex(std::to_string(i)); };
  for (int i = 0; i < 9; ++i) cache.store(key(i), bytes);
  // File times are coarse: each entry is given its own time of use, in the
  // order stored.
  for (const auto& entry : fs::recursive_directory_iterator(dir / "frames")) {
    if (!entry.is_regular_file()) continue;
    for (int i = 0; i < 9; ++i) {
      if (entry.path().filename() == key(i)) {
        fs::last_write_time(entry.path(),
                            fs::file_time_type::clock::now() - std::chrono::hours(1) + std::chrono::seconds(i));
      }
    }
  }
  // The first is used again, so the second is the oldest now.
  ASSERT_TRUE(cache.find(key(0)));
  for (int i = 9; i < 12; ++i) cache.store(key(i), bytes);
  uint64_t total = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir / "frames")) {
    if (entry.is_regular_file()) total += entry.file_size();
  }
  EXPECT_LE(total, 10'000u);
  EXPECT_TRUE(cache.find(key(0)));
  EXPECT_FALSE(cache.find(key(1)));
  EXPECT_TRUE(cache.find(key(11)));
}

}  // namespace
}  // namespace tesmora::exporter
