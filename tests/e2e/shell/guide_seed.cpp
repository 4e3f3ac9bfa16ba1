/*
 * Writes a guide straight into the program's SQLite database and image folder, and reads one back,
 * so tests can set up and check stored data without the page. Seeding inserts the project row and
 * then one row per step, with a generated PNG for steps that have a size. Reading collects the
 * title and the steps' edited texts and descriptions in step order. Database errors are reported
 * as test failures.
 */
#include "e2e/shell/guide_seed.h"

#include <sqlite3.h>

#include <fstream>
#include <map>
#include <utility>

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
    // SQLite numbers its parameters from 1, hence the shift from the vector's index.
    sqlite3_bind_text(statement, static_cast<int>(i + 1), values[i].c_str(), -1, SQLITE_TRANSIENT);
  }
  EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(db);
  sqlite3_finalize(statement);
}

}  // namespace

RgbaImage seeded_screenshot(uint32_t width, uint32_t height) {
  RgbaImage image(width, height, 255);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // Red follows the column and green the row, both wrapping at 256, while blue stays 120:
      // pixel (300, 10) is (44, 10, 120). A test can recognise the picture by its blue even after
      // scaling.
      image.set(x, y, {static_cast<uint8_t>(x % 256), static_cast<uint8_t>(y % 256), 120, 255});
    }
  }
  return image;
}

std::string seeded_step_id(const std::string& guide, size_t number) {
  // The first 24 characters of a UUID reach through its last hyphen, and the number fills the
  // final 12 digits: step 3 ends in "000000000003". Guides that differ only in that last group get
  // equal step ids.
  return guide.substr(0, 24) + fmt::format("{:012}", number);
}

void seed_guide(const fs::path& storage, const std::string& id, const std::string& title,
                const std::vector<SeededStep>& steps) {
  sqlite3* db = nullptr;
  // Opened without the create flag, so the database must already exist; a wrong folder fails here
  // instead of yielding an empty file.
  ASSERT_EQ(sqlite3_open_v2((storage / "tesmora.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  // The running program holds its own connections to the same file.
  sqlite3_busy_timeout(db, 10'000);
  // One transaction, and each size of screenshot encoded once: a guide of a
  // thousand steps is written in moments.
  run(db, "BEGIN IMMEDIATE", {});
  run(db, "INSERT INTO projects (id, title, created_at, updated_at) VALUES (?, ?, ?, ?)",
      {id, title, "2024-03-05T14:07:00+00:00", "2024-03-05T14:07:00+00:00"});
  std::map<std::pair<uint32_t, uint32_t>, std::string> encoded;
  for (size_t i = 0; i < steps.size(); ++i) {
    const SeededStep& step = steps[i];
    const std::string step_id = seeded_step_id(id, i + 1);
    // A step of width 0 has no screenshot: this word is stored as its path and no file is written.
    std::string image = "NONE";
    if (step.width > 0) {
      image = "projects/" + id + "/images/" + step_id + ".png";
      // A reference into the map, empty the first time a size appears. Later steps of that size
      // reuse the bytes but still get a file of their own.
      auto& bytes = encoded[{step.width, step.height}];
      if (bytes.empty()) {
        auto png = images::encode_png(seeded_screenshot(step.width, step.height));
        ASSERT_TRUE(png.has_value());
        bytes = std::move(*png);
      }
      fs::create_directories((storage / image).parent_path());
      std::ofstream(storage / image, std::ios::binary) << bytes;
    }
    run(db,
        "INSERT INTO steps (id, project_id, order_index, action_type, instruction_raw, image_path, click_x, click_y) "
        "VALUES (?, ?, ?, 'click', ?, ?, 40, 40)",
        {step_id, id, std::to_string(i + 1), step.text, image});
  }
  // The image files are on disk before this point, so the program's connections cannot see a step
  // row whose picture is still to be written.
  run(db, "COMMIT", {});
  sqlite3_close(db);
}

StoredGuide read_guide(const fs::path& storage, const std::string& id) {
  StoredGuide guide;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((storage / "tesmora.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open the database: " << sqlite3_errmsg(db);
    // SQLite can hand out a connection even when opening fails, and it still has to be closed.
    sqlite3_close(db);
    return guide;
  }
  sqlite3_busy_timeout(db, 10'000);
  // Binds the guide's id to the query's one placeholder and passes on the first column of each
  // row. NULL arrives as an empty string, so the two look the same to a test.
  auto each_row = [&](const char* sql, auto&& row) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(db);
      return;
    }
    sqlite3_bind_text(statement, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(statement, 0);
      row(text ? std::string(reinterpret_cast<const char*>(text)) : std::string());
    }
    sqlite3_finalize(statement);
  };
  each_row("SELECT title FROM projects WHERE id = ?", [&](std::string title) { guide.title = std::move(title); });
  each_row("SELECT instruction_edited FROM steps WHERE project_id = ? ORDER BY order_index",
           [&](std::string edited) { guide.edited.push_back(std::move(edited)); });
  // The same ordering as the query above, so equal positions in both lists belong to the same
  // step.
  each_row("SELECT description FROM steps WHERE project_id = ? ORDER BY order_index",
           [&](std::string description) { guide.descriptions.push_back(std::move(description)); });
  sqlite3_close(db);
  return guide;
}

}  // namespace tesmora::e2e
