// A step's image path comes from the page, team folders and merged packs. It
// is used only in its own form under its own guide; any other path deletes
// nothing and masks nothing.

#include <gtest/gtest.h>

#include "commands/step_image_file.h"
#include "guides/guide_core.h"
#include "util/base64.h"

namespace tesmora::guides_test {
namespace {

// Two guides in one core. The step under test starts without a screenshot and gets its path from
// the case, while the other guide's step has a real file that must survive. The members depend on
// each other in the order they are declared.
struct Scene {
  GuideCore core;
  std::string guide = core.new_guide("A");
  std::string other = core.new_guide("B");
  db::Step other_step = core.add_step(other, 1, true);
  db::Step step = core.add_step(guide, 1);

  Scene() {
    // Files each unsafe path could reach.
    write_file(core.dir.path() / "app-data" / "x.png", "outside the storage folder");
    write_file(core.dir.path() / "elsewhere" / "x.png", "elsewhere");
    // Writing this file also creates the guide's images folder, which the linked file case needs
    // for its link.
    write_file(core.storage() / "projects" / guide / "images" / "sub" / "x.png", "nested");
  }
  // Changes the row by SQL, past any check a command makes, and keeps the struct in step so that
  // it can still be compared with the stored row.
  void set_path(const std::string& path) {
    exec(core.local(), "UPDATE steps SET image_path = ? WHERE id = ?", {path, step.id});
    step.image_path = path;
  }
};

// The function gets the whole scene because some cases change the folders on disk as well as the
// path.
struct UnsafeCase {
  std::string name;
  std::function<void(Scene&)> arrange;
};

// Where a path names a file, the scene mostly provides it, so a wrong deletion would be noticed.
// For example "../x.png" taken from app-data/storage is app-data/x.png.
std::vector<UnsafeCase> unsafe_cases() {
  // Wraps a function that makes a path into one that stores it. `make` is captured by value
  // because the returned lambda runs long after this call has ended.
  auto path = [](std::function<std::string(const Scene&)> make) { return [make](Scene& s) { s.set_path(make(s)); }; };
  return {
      {"the database", path([](const Scene&) { return "tesmora.db"; })},
      {"a parent folder", path([](const Scene&) { return "../x.png"; })},
      {"another guide's screenshot", path([](const Scene& s) { return s.other_step.image_path; })},
      {"another guide's screenshot through ..", path([](const Scene& s) {
         // substr(9) drops the leading "projects/". The two ".." climb from the images folder back
         // to projects, so the path begins under the step's own guide yet ends at the other
         // guide's real screenshot.
         return "projects/" + s.guide + "/images/../../" + s.other_step.image_path.substr(9);
       })},
      {"an absolute path", path([](const Scene& s) { return (s.core.dir.path() / "elsewhere" / "x.png").string(); })},
      {"a subfolder of the images folder",
       path([](const Scene& s) { return "projects/" + s.guide + "/images/sub/x.png"; })},
      {"the images folder itself", path([](const Scene& s) { return "projects/" + s.guide + "/images"; })},
      {"no file name", path([](const Scene& s) { return "projects/" + s.guide + "/images/"; })},
      {"a dot-dot file name", path([](const Scene& s) { return "projects/" + s.guide + "/images/.."; })},
      {"backslashes", path([](const Scene& s) { return "projects\\" + s.guide + "\\images\\x.png"; })},
      {"a linked images folder",
       [](Scene& s) {
         // The real folder has to go first, since the link takes its name. The stored path then
         // has the proper form, and only a look at the disk shows that it leads elsewhere.
         fs::remove_all(s.core.storage() / "projects" / s.guide / "images");
         fs::create_directory_symlink(s.core.dir.path() / "elsewhere",
                                      s.core.storage() / "projects" / s.guide / "images");
         s.set_path("projects/" + s.guide + "/images/x.png");
       }},
      {"a linked file",
       [](Scene& s) {
         // Here too the text of the path is in the proper form; the link leads to the other
         // guide's existing screenshot.
         fs::create_symlink(s.core.storage() / s.other_step.image_path,
                            s.core.storage() / "projects" / s.guide / "images" / "link.png");
         s.set_path("projects/" + s.guide + "/images/link.png");
       }},
  };
}

// A bad path doesn't stop the deletion: the command succeeds and the row goes, but the file is
// left alone.
TEST(StepImagePath, DeleteStepRemovesTheRowButNoFileOutsideItsOwnFolder) {
  for (const auto& c : unsafe_cases()) {
    SCOPED_TRACE(c.name);
    Scene s;
    c.arrange(s);
    // Taken over the whole temporary folder and not just the storage, so the files placed outside
    // it are covered too.
    const auto files = files_under(s.core.dir.path());
    EXPECT_EQ(s.core.ok("delete_step", {{"id", s.step.id}, {"projectId", s.guide}}), nullptr);
    EXPECT_FALSE(s.core.step_row(s.step.id));
    EXPECT_EQ(files_under(s.core.dir.path()), files);
    // files_under leaves the database out, so the case that names it needs its own check.
    EXPECT_TRUE(fs::exists(s.core.storage() / "tesmora.db"));
    EXPECT_EQ(s.core.step_row(s.other_step.id), s.other_step);
  }
}

// Unlike deletion, masking is refused as a whole: the row, the guide's version and the files all
// stay as they were.
TEST(StepImagePath, SaveMaskedImageRefusesAndWritesNothing) {
  for (const auto& c : unsafe_cases()) {
    SCOPED_TRACE(c.name);
    Scene s;
    c.arrange(s);
    const auto files = files_under(s.core.dir.path());
    EXPECT_EQ(s.core.error("save_masked_image",
                           {{"id", s.step.id}, {"projectId", s.guide}, {"base64Image", base64_encode(tiny_png(3))}}),
              commands::kUnsafeImagePath);
    EXPECT_EQ(s.core.step_row(s.step.id), s.step);
    // The scene sets up its step and path by SQL, which doesn't raise the version, so it is still
    // 0 unless the refused command touched the guide.
    EXPECT_EQ(s.core.stamp(s.guide).collaboration_version, 0);
    EXPECT_EQ(files_under(s.core.dir.path()), files);
  }
}

// The one form that is used, also under a storage root reached by a link.
TEST(StepImagePath, TheStepsOwnPathIsUsedUnderALinkedRoot) {
  test::TempDir dir;
  // Only the folder is made, not a.png, so the path is accepted even when the file isn't there
  // yet.
  fs::create_directories(dir / "real" / "projects" / "g1" / "images");
  fs::create_directory_symlink(dir / "real", dir / "root");
  db::Step step;
  step.project_id = "g1";
  step.image_path = "projects/g1/images/a.png";
  auto file = commands::step_image_file(dir / "root", step);
  ASSERT_TRUE(file.ok()) << file.error();
  // The answer keeps the root as it was passed in, not the folder the link leads to.
  EXPECT_EQ(file.value(), dir / "root" / "projects" / "g1" / "images" / "a.png");
  // Only the guide id changes, so the refusal comes from the path naming another guide than the
  // step's own.
  step.project_id = "g2";
  EXPECT_EQ(commands::step_image_file(dir / "root", step).error(), commands::kUnsafeImagePath);
}

}  // namespace
}  // namespace tesmora::guides_test
