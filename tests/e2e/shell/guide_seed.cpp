#include "e2e/shell/guide_seed.h"

#include <sqlite3.h>

#include <fstream>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "images/png_encode.h"

namespace tesmora::e2e {
namespace fs = std::filesystem;

namespace {

// Binds the texts in order and runs one statement.
void run(sqlite3* db, const std::string& sql, const std::vector<std::string>& values) {
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  for (size_t i = 0; i < values.size(); ++i) {
    sqlite3_bind_text(statement, static_cast<int>(i + 1), values[i].c_str(), -1, SQLITE_TRANSIENT);
  }
  EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(db);
  sqlite3_finalize(statement);
}

void write_png(const fs::path& file, const RgbaImage& image) {
  auto bytes = images::encode_png(image);
  ASSERT_TRUE(bytes.has_value());
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << *bytes;
}

}  // namespace

RgbaImage seeded_screenshot(uint32_t width, uint32_t height) {
  RgbaImage image(width, height, 255);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      image.set(x, y, {static_cast<uint8_t>(x % 256), static_cast<uint8_t>(y % 256), 120, 255});
    }
  }
  return image;
}

void seed_guide(const fs::path& storage, const std::string& id, const std::string& title,
                const std::vector<SeededStep>& steps) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2((storage / "tesmora.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  // The running program holds its own connections to the same file.
  sqlite3_busy_timeout(db, 10'000);
  run(db, "INSERT INTO projects (id, title, created_at, updated_at) VALUES (?, ?, ?, ?)",
      {id, title, "2024-03-05T14:07:00+00:00", "2024-03-05T14:07:00+00:00"});
  for (size_t i = 0; i < steps.size(); ++i) {
    const SeededStep& step = steps[i];
    const std::string step_id = id.substr(0, 24) + fmt::format("{:012}", i + 1);
    std::string image = "NONE";
    if (step.width > 0) {
      image = "projects/" + id + "/images/" + step_id + ".png";
      write_png(storage / image, seeded_screenshot(step.width, step.height));
    }
    run(db,
        "INSERT INTO steps (id, project_id, order_index, action_type, instruction_raw, image_path, click_x, click_y) "
        "VALUES (?, ?, ?, 'click', ?, ?, 40, 40)",
        {step_id, id, std::to_string(i + 1), step.text, image});
  }
  sqlite3_close(db);
}

}  // namespace tesmora::e2e
