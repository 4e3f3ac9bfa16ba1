// Settings, export presets, logo and page templates, through tesmora-cmd.
// Calls of one run may be answered in any order, so a call that depends on
// another goes into a later run.

#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "cmd_runner.h"
#include "seeded_guides.h"

namespace tesmora::e2e {
namespace {

namespace fs = std::filesystem;

// Drives the commands for settings, export presets, logo and page template against a new
// installation in each test, and compares answers, stored rows and files. A preset choice is kept
// twice: the whole bundle as JSON text under export_presets_json, and seven flat keys that mirror
// the active preset. A start normalises the bundle and refreshes the flat keys, and selecting a
// preset or committing a template updates them at once; saving a bundle leaves them to the next
// start. This is why state is written in one run and its effect looked for in another.
const Json kBuiltin = Json::parse(
    R"({"presets":[{"id":"standard","name":"Default","pdfTemplatePath":"branding/export_preset_templates/Tesmora.png","templateHeaderHeight":12.5,"templateFooterHeight":4.0,"annotationColor":"#FFA500","titleAccentColor":"#39a1df","stepNumberColor":"#39a1df","stepNumberTextColor":"#ffffff"}],"activePresetId":"standard"})");

const std::vector<std::string> kFlatKeys{"pdf_template_path",     "template_header_height", "template_footer_height",
                                         "annotation_color",      "title_accent_color",     "step_number_color",
                                         "step_number_text_color"};
const std::string kUser = "0f8fad5b-d9cb-469f-a165-70867728950e";
const std::string kOther = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

// A missing row becomes a word of its own, so it cannot pass for a stored value.
std::vector<std::string> flat(const CmdEnv& env) {
  std::vector<std::string> out;
  for (const auto& k : kFlatKeys) out.push_back(read_setting(env, k).value_or("<absent>"));
  return out;
}

// Made to be changed by normalising: 30 and 20 lie above the limits of 24 and 16 that hold for a
// preset with a template, and three colours are left out so that the defaults have to fill them.
Json user_preset(const std::string& id, const std::string& path) {
  return {{"id", id},
          {"name", "Mine"},
          {"pdfTemplatePath", path},
          {"templateHeaderHeight", 30},
          {"templateFooterHeight", 20},
          {"annotationColor", "red"}};
}

TEST(PresetStartup, AFreshStartStoresTheBuiltInBundleAndTheFlatKeys) {
  CmdEnv env;
  auto run = env.run({call(1, "get_export_presets_bundle")});
  ASSERT_EQ(run.exit_code, 0) << run.stderr_text;
  EXPECT_EQ(run.ok(1), kBuiltin);
  // Compared as text, so the order of the keys and the form of the numbers count too.
  EXPECT_EQ(read_setting(env, "export_presets_json"), kBuiltin.dump());
  // The bundle's 4.0 is written as 4 in a flat key, while 12.5 keeps its fraction.
  EXPECT_EQ(flat(env), (std::vector<std::string>{"branding/export_preset_templates/Tesmora.png", "12.5", "4", "#FFA500",
                                                 "#39a1df", "#39a1df", "#ffffff"}));
  EXPECT_TRUE(fs::is_regular_file(env.storage_dir() / "branding" / "export_preset_templates" / "Tesmora.png"));
}

TEST(PresetStartup, OldFlatKeysAreMigratedAndClamped) {
  CmdEnv env;
  ASSERT_EQ(env.run({}).exit_code, 0);
  // An older installation: flat keys, no bundle.
  write_setting(env, "export_presets_json", "");
  // From here on these rows alone describe the template; the next start makes the first preset of
  // a new bundle out of them.
  write_setting(env, "pdf_template_path", "branding/export_preset_templates/old.png");
  write_setting(env, "template_header_height", "30");
  write_setting(env, "template_footer_height", "20");
  auto run = env.run({call(1, "get_export_presets_bundle")});
  ASSERT_EQ(run.exit_code, 0) << run.stderr_text;
  const Json s = run.ok(1)["presets"][0];
  EXPECT_EQ(s["pdfTemplatePath"], "branding/export_preset_templates/old.png");
  EXPECT_EQ(s["templateHeaderHeight"], 24.0);
  EXPECT_EQ(s["templateFooterHeight"], 16.0);
  // The limits are written back to the flat keys as well, so both places agree: 30 becomes 24 and
  // 20 becomes 16.
  EXPECT_EQ(read_setting(env, "template_header_height"), "24");
  EXPECT_EQ(read_setting(env, "template_footer_height"), "16");
}

TEST(PresetStartup, AnUnreadableBundleStopsStartUpAndIsKept) {
  CmdEnv env;
  ASSERT_EQ(env.run({}).exit_code, 0);
  write_setting(env, "export_presets_json", "{");
  auto run = env.run({call(1, "get_export_presets_bundle")});
  EXPECT_EQ(run.exit_code, 101);
  EXPECT_EQ(run.stderr_text.rfind("Failed to setup app: settings.export_presets_json is present but invalid (", 0), 0u)
      << run.stderr_text;
  EXPECT_NE(run.stderr_text.find("refusing to discard it \u2014 fix or remove this setting row."), std::string::npos);
  // Start-up fails before the call is served, so there is no answer at all, not an error answer.
  EXPECT_FALSE(run.answer(1));
  EXPECT_EQ(read_setting(env, "export_presets_json"), "{");
}

TEST(SettingsCommands, ReadAndWriteAnyKey) {
  CmdEnv env;
  // The order of the calls does not matter: the two writes to flag cannot clash, as the one with a
  // boolean is refused before it stores.
  auto first = env.run({
      call(1, "get_setting", {{"key", "never_written"}}),
      call(2, "set_setting", {{"key", "empty"}, {"value", ""}}),
      call(3, "get_setting", {{"key", "   "}}),
      call(4, "set_setting", {{"key", " \t"}, {"value", "x"}}),
      call(5, "set_setting", {{"key", " app_theme"}, {"value", "blue"}}),
      call(6, "set_setting", {{"key", "flag"}, {"value", true}}),
      call(7, "set_setting", {{"key", "flag"}, {"value", "true"}}),
      call(8, "get_setting", {}),
  });
  ASSERT_EQ(first.exit_code, 0) << first.stderr_text;
  EXPECT_EQ(first.ok(1), Json(nullptr));
  EXPECT_EQ(first.ok(2), Json(nullptr));
  EXPECT_EQ(first.error(3), "Key cannot be empty.");
  EXPECT_EQ(first.error(4), "Key cannot be empty.");
  EXPECT_EQ(first.ok(5), Json(nullptr));
  EXPECT_NE(first.error(6).find("invalid args `value` for command `set_setting`"), std::string::npos);
  EXPECT_EQ(first.ok(7), Json(nullptr));
  EXPECT_NE(first.error(8).find("invalid args `key` for command `get_setting`"), std::string::npos);

  auto second = env.run({
      call(1, "get_setting", {{"key", "empty"}}),
      call(2, "get_setting", {{"key", " app_theme"}}),
      call(3, "get_setting", {{"key", "app_theme"}}),
      call(4, "get_setting", {{"key", "flag"}}),
      call(5, "set_setting", {{"key", "export_presets_json"}, {"value", "not checked"}}),
  });
  EXPECT_EQ(second.ok(1), "");
  // A key is refused when it is all blanks but is otherwise used as given: with and without the
  // leading blank are two rows.
  EXPECT_EQ(second.ok(2), "blue");
  EXPECT_EQ(second.ok(3), Json(nullptr));
  EXPECT_EQ(second.ok(4), "true");
  EXPECT_EQ(second.ok(5), Json(nullptr));
  // set_setting takes any text for this key too. A start on it would fail as in the test above, so
  // this has to be the last run here.
  EXPECT_EQ(read_setting(env, "export_presets_json"), "not checked");
}

TEST(PresetCommands, SaveSelectAndGet) {
  CmdEnv env;
  Json bundle = kBuiltin;
  bundle["presets"].push_back(user_preset(kUser, "branding/export_preset_templates/mine.png"));
  bundle["presets"].push_back(user_preset(kOther, ""));
  Json capital = kBuiltin;
  // The built-in id counts in lower case only; with a capital it is judged like any other id and
  // has the wrong form.
  capital["presets"][0]["id"] = "Standard";
  auto save = env.run({
      call(1, "save_export_presets_bundle", {{"bundle", bundle}}),
      call(2, "save_export_presets_bundle", {{"bundle", capital}}),
      call(3, "save_export_presets_bundle", {{"bundle", {{"presets", Json::array()}}}}),
  });
  ASSERT_EQ(save.exit_code, 0) << save.stderr_text;
  EXPECT_EQ(save.ok(1), Json(nullptr));
  EXPECT_EQ(save.error(2), "Invalid identifier format.");
  EXPECT_NE(save.error(3).find("missing field `activePresetId`"), std::string::npos) << save.error(3);
  // Saving leaves the flat keys alone.
  EXPECT_EQ(read_setting(env, "annotation_color"), "#FFA500");

  // Three sorts of id: one in the bundle, one of the wrong form, one of the right form that no
  // preset has. The last two get different messages.
  auto select = env.run({
      call(1, "select_export_preset", {{"presetId", kUser}}),
      call(2, "select_export_preset", {{"presetId", "abc"}}),
      call(3, "select_export_preset", {{"presetId", "9b2f0b52-64a0-4e51-bd1c-8f3f1e1b2f0d"}}),
  });
  ASSERT_EQ(select.exit_code, 0) << select.stderr_text;
  // Every start normalises the stored bundle: the user preset with a
  // template now has 24 and 16, the one without keeps 30 and 20.
  const Json answered = select.ok(1);
  EXPECT_EQ(answered["activePresetId"], kUser);
  ASSERT_EQ(answered["presets"].size(), 3u);
  EXPECT_EQ(answered["presets"][0], kBuiltin["presets"][0]);
  EXPECT_EQ(answered["presets"][1]["templateHeaderHeight"], 24.0);
  EXPECT_EQ(answered["presets"][2]["templateHeaderHeight"], 30.0);
  EXPECT_EQ(answered["presets"][2]["stepNumberTextColor"], "#ffffff");
  EXPECT_EQ(select.error(2), "Invalid identifier format.");
  EXPECT_EQ(select.error(3), "Preset not found.");
  // Selecting writes the limited heights, the preset's own red and the filled-in colours to the
  // flat keys.
  EXPECT_EQ(flat(env), (std::vector<std::string>{"branding/export_preset_templates/mine.png", "24", "16", "red",
                                                 "#39a1df", "#39a1df", "#ffffff"}));

  auto get = env.run({call(1, "get_export_presets_bundle")});
  // Another start has normalised the bundle again by now and must have changed nothing.
  EXPECT_EQ(get.ok(1), answered);
}

TEST(LogoCommands, UploadCopiesAndRemoveClears) {
  CmdEnv env;
  fs::create_directories(env.root() / "in");
  // The capital extension is kept in the stored name; a source without one gets .png.
  std::ofstream(env.root() / "in" / "Logo.PNG") << "png bytes";
  std::ofstream(env.root() / "in" / "noext") << "bytes";
  auto run = env.run({
      call(1, "upload_logo", {{"sourcePath", (env.root() / "in" / "Logo.PNG").string()}}),
      call(2, "upload_logo", {{"sourcePath", "   "}}),
      call(3, "upload_logo", {{"sourcePath", (env.root() / "in" / "missing.png").string()}}),
  });
  ASSERT_EQ(run.exit_code, 0) << run.stderr_text;
  EXPECT_EQ(run.ok(1), "branding/logo.PNG");
  EXPECT_EQ(run.error(2), "Path cannot be empty.");
  EXPECT_EQ(run.error(3), "Source file does not exist");
  EXPECT_EQ(read_setting(env, "custom_logo_url"), "branding/logo.PNG");

  auto more = env.run({call(1, "upload_logo", {{"sourcePath", (env.root() / "in" / "noext").string()}}),
                       call(2, "upload_logo", {{"sourcePath", (env.root() / "in").string()}})});
  EXPECT_EQ(more.ok(1), "branding/logo.png");
  EXPECT_FALSE(more.error(2).empty());

  // Only a regular file is copied: a FIFO would block for ever, a device
  // never ends; a link counts by what it leads to.
  ASSERT_EQ(::mkfifo((env.root() / "in" / "pipe.png").c_str(), 0600), 0);
  // Two names because a template ending in .pdf goes through rendering and not through the plain
  // copy.
  ASSERT_EQ(::mkfifo((env.root() / "in" / "pipe.pdf").c_str(), 0600), 0);
  // Sparse files one byte over the caps: taking them would fill memory or disk.
  for (const char* name : {"huge.png", "huge.pdf"}) {
    // resize_file needs a file that exists, so one byte is written first; the size is then
    // 67,108,865 bytes.
    std::ofstream(env.root() / "in" / name) << "x";
    fs::resize_file(env.root() / "in" / name, 64u * 1024 * 1024 + 1);
  }
  fs::create_symlink(env.root() / "in" / "gone.png", env.root() / "in" / "dangling.png");
  fs::create_symlink(env.root() / "in" / "Logo.PNG", env.root() / "in" / "linked.png");
  // Only the fifth call succeeds, so the logo checked below does not depend on the order of the
  // answers.
  auto special = env.run({call(1, "upload_logo", {{"sourcePath", (env.root() / "in" / "pipe.png").string()}}),
                          call(2, "upload_logo", {{"sourcePath", "/dev/zero"}}),
                          call(3, "upload_logo", {{"sourcePath", (env.root() / "in" / "dangling.png").string()}}),
                          call(4, "upload_pdf_template", {{"sourcePath", (env.root() / "in" / "pipe.png").string()}}),
                          call(5, "upload_logo", {{"sourcePath", (env.root() / "in" / "linked.png").string()}}),
                          call(6, "upload_pdf_template", {{"sourcePath", (env.root() / "in" / "pipe.pdf").string()}}),
                          call(7, "upload_logo", {{"sourcePath", (env.root() / "in" / "huge.png").string()}}),
                          call(8, "upload_pdf_template", {{"sourcePath", (env.root() / "in" / "huge.png").string()}}),
                          call(9, "upload_pdf_template", {{"sourcePath", (env.root() / "in" / "huge.pdf").string()}})});
  EXPECT_EQ(special.error(1), "Not a regular file");
  EXPECT_EQ(special.error(2), "Not a regular file");
  EXPECT_EQ(special.error(3), "Source file does not exist");
  EXPECT_EQ(special.error(4), "Not a regular file");
  // The stored extension comes from the name of the link, .png, not from Logo.PNG behind it.
  EXPECT_EQ(special.ok(5), "branding/logo.png");
  EXPECT_EQ(special.error(6), "Not a regular file");
  EXPECT_EQ(special.error(7), "The image file is larger than 64 MiB.");
  EXPECT_EQ(special.error(8), "The image file is larger than 64 MiB.");
  EXPECT_EQ(special.error(9), "The PDF file is larger than 64 MiB.");
  for (const auto& entry : fs::directory_iterator(env.storage_dir() / "branding" / "export_preset_templates"))
    EXPECT_EQ(entry.path().filename(), "Tesmora.png");  // the built-in template alone
  // The copy of noext, five bytes, has been replaced by what the link leads to.
  EXPECT_EQ(read_file(env.storage_dir() / "branding" / "logo.png"), "png bytes");
  // An upload under another extension does not delete the earlier file.
  EXPECT_TRUE(fs::is_regular_file(env.storage_dir() / "branding" / "logo.PNG"));
  EXPECT_TRUE(fs::is_regular_file(env.storage_dir() / "branding" / "logo.png"));

  auto removed = env.run({call(1, "remove_logo")});
  EXPECT_EQ(removed.ok(1), Json(nullptr));
  EXPECT_EQ(read_setting(env, "custom_logo_url"), "");
  // Removing clears the setting and leaves the copies on disk.
  EXPECT_TRUE(fs::is_regular_file(env.storage_dir() / "branding" / "logo.png"));
}

TEST(TemplateCommands, UploadCommitRemoveAndOpen) {
  CmdEnv env;
  const fs::path photo = env.root() / "Photo.JPG";
  std::ofstream(photo, std::ios::binary) << "\xFF\xD8\xFF\xE0 jpeg";
  // A fresh start opens the built-in image.
  auto fresh =
      env.run({call(1, "open_pdf_template"),
               call(2, "upload_pdf_template", {{"sourcePath", photo.string()}, {"skipCommitToSettings", true}})});
  ASSERT_EQ(fresh.exit_code, 0) << fresh.stderr_text;
  EXPECT_EQ(fresh.ok(1), Json(nullptr));
  const fs::path builtin = env.storage_dir() / "branding" / "export_preset_templates" / "Tesmora.png";
  // Exactly one record, with the full path. The upload in the same run cannot interfere, because
  // skipCommitToSettings keeps the setting as it was.
  EXPECT_EQ(fresh.records_with("opener"), (std::vector<Json>{{{"opener", "open_image"}, {"path", builtin.string()}}}));
  const std::string skipped = fresh.ok(2).get<std::string>();
  EXPECT_EQ(skipped.rfind("branding/export_preset_templates/", 0), 0u);
  // Unlike the logo's, a template's extension is put in lower case.
  EXPECT_EQ(skipped.substr(skipped.size() - 4), ".jpg");
  EXPECT_TRUE(fs::is_regular_file(env.storage_dir() / skipped));
  EXPECT_EQ(read_setting(env, "pdf_template_path"), "branding/export_preset_templates/Tesmora.png");

  // With the built-in preset active, a commit keeps its stored template.
  auto standard = env.run({call(1, "upload_pdf_template", {{"sourcePath", photo.string()}})});
  // Two uploads of the same file get different names, so the earlier copy is not overwritten.
  EXPECT_NE(standard.ok(1), Json(skipped));
  EXPECT_EQ(read_setting(env, "pdf_template_path"), "branding/export_preset_templates/Tesmora.png");

  Json bundle = kBuiltin;
  bundle["presets"].push_back(user_preset(kUser, ""));
  bundle["activePresetId"] = kUser;
  ASSERT_EQ(env.run({call(1, "save_export_presets_bundle", {{"bundle", bundle}})}).ok(1), Json(nullptr));
  auto commit = env.run({call(1, "upload_pdf_template", {{"sourcePath", photo.string()}})});
  const std::string committed = commit.ok(1).get<std::string>();
  EXPECT_EQ(read_setting(env, "pdf_template_path"), committed);
  auto opened = env.run({call(1, "open_pdf_template"), call(2, "get_export_presets_bundle")});
  EXPECT_EQ(opened.ok(1), Json(nullptr));
  EXPECT_EQ(opened.records_with("opener").back()["path"], (env.storage_dir() / committed).string());
  // The commit reached both places, the flat key and the active preset in the bundle, which is
  // second after the built-in one.
  EXPECT_EQ(opened.ok(2)["presets"][1]["pdfTemplatePath"], committed);

  auto removed = env.run({call(1, "remove_pdf_template")});
  EXPECT_EQ(removed.ok(1), Json(nullptr));
  EXPECT_EQ(read_setting(env, "pdf_template_path"), "");
  // The height goes to 0 together with the path, while the file itself stays.
  EXPECT_EQ(read_setting(env, "template_header_height"), "0");
  EXPECT_TRUE(fs::is_regular_file(env.storage_dir() / committed));
  EXPECT_EQ(env.run({call(1, "open_pdf_template")}).error(1), "No template found or file does not exist");
}

TEST(TemplateCommands, OpenRefusesWhatIsNotAnImageOfTheTemplatesFolder) {
  CmdEnv env;
  ASSERT_EQ(env.run({}).exit_code, 0);
  const fs::path templates = env.storage_dir() / "branding" / "export_preset_templates";
  // The right name in the right folder, but not the content of an image.
  std::ofstream(templates / "launcher.png") << "[Desktop Entry]\nExec=sh -c x\n";
  // A real PNG start, but one folder too high; the list below reaches it by a relative path, a
  // full path and a path with .. in it.
  std::ofstream(env.storage_dir() / "branding" / "real.png", std::ios::binary) << "\x89PNG\r\n\x1a\n";
  // A launcher that starts like a PNG: the desktop would pick its handler by the name.
  std::ofstream(templates / "evil.desktop", std::ios::binary) << "\x89PNG\r\n\x1a\n[Desktop Entry]\nExec=sh\n";
  for (const std::string& stored :
       {std::string("branding/export_preset_templates/launcher.png"), std::string("branding/real.png"),
        std::string("branding/export_preset_templates/evil.desktop"),
        (env.storage_dir() / "branding" / "real.png").string(),
        std::string("branding/export_preset_templates/../real.png"),
        std::string("branding/export_preset_templates/deleted.png")}) {
    // A preset from elsewhere names the path; the start-up mirror puts it
    // into the flat key that the command reads.
    Json bundle = kBuiltin;
    bundle["presets"].push_back(user_preset(kUser, stored));
    bundle["activePresetId"] = kUser;
    ASSERT_EQ(env.run({call(1, "save_export_presets_bundle", {{"bundle", bundle}})}).ok(1), Json(nullptr));
    auto open = env.run({call(1, "open_pdf_template")});
    // The start copied the path unchanged, so it is the command that refuses it.
    EXPECT_EQ(read_setting(env, "pdf_template_path"), stored);
    EXPECT_EQ(open.error(1), "No template found or file does not exist") << stored;
    EXPECT_TRUE(open.records_with("opener").empty()) << stored;
  }
}

TEST(TemplateCommands, APdfBecomesThePngOfItsFirstPage) {
  CmdEnv env;
  // Fills a black square of 100 points at the left edge, its top 50 points below the top of the
  // 792-point page.
  const std::string page = "0 g 0 742 100 -100 re f";
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  // An object's number is its place in this list plus one, and the references such as 3 0 R rely
  // on it. Length counts the page text alone, without the line breaks around it.
  const std::vector<std::string> objects{
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
      "<< /Length " + std::to_string(page.size()) + " >>\nstream\n" + page + "\nendstream"};
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object is added, as the table needs the position of its first byte; the
    // first one is 9, the length of the header line.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  // Five entries: the free entry 0 that a table starts with, and the four objects.
  pdf += "xref\n0 5\n0000000000 65535 f \n";
  for (auto o : offsets) {
    std::string n = std::to_string(o);
    // An entry must be 20 bytes long: 9 is padded to 0000000009, and the ten characters after it,
    // line break included, make up the rest.
    pdf += std::string(10 - n.size(), '0') + n + " 00000 n \n";
  }
  pdf += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  std::ofstream(env.root() / "Letterhead.PDF", std::ios::binary) << pdf;
  std::ofstream(env.root() / "fake.pdf") << "not a pdf";

  auto run = env.run({
      call(1, "upload_pdf_template",
           {{"sourcePath", (env.root() / "Letterhead.PDF").string()}, {"skipCommitToSettings", true}}),
      call(2, "upload_pdf_template",
           {{"sourcePath", (env.root() / "fake.pdf").string()}, {"skipCommitToSettings", true}}),
  });
  ASSERT_EQ(run.exit_code, 0) << run.stderr_text;
  const std::string png = run.ok(1).get<std::string>();
  EXPECT_EQ(png.substr(png.size() - 4), ".png");
  std::ifstream in(env.storage_dir() / png, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The height ends at byte 24: 8 of signature, 4 of length, 4 of chunk type, 4 of width, 4 of
  // height. Stopping here keeps the reads below inside the string.
  ASSERT_GT(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // The casts matter: where char is signed, a byte from 0x80 up, such as the 0xC8 in 1224
  // (0x04C8), would become negative and spoil the upper bits.
  auto be32 = [&](std::size_t at) {
    return (unsigned char)bytes[at] << 24 | (unsigned char)bytes[at + 1] << 16 | (unsigned char)bytes[at + 2] << 8 |
           (unsigned char)bytes[at + 3];
  };
  // Two pixels for each point: 612 becomes 1224 and 792 becomes 1584.
  EXPECT_EQ(be32(16), 1224u);
  EXPECT_EQ(be32(20), 1584u);
  EXPECT_EQ(run.error(2).rfind("Failed to render PDF via pdf.js: ", 0), 0u) << run.error(2);
  // Only the rendered image and the built-in one are in the folder.
  int files = 0;
  for ([[maybe_unused]] const auto& e :
       fs::directory_iterator(env.storage_dir() / "branding" / "export_preset_templates"))
    ++files;
  EXPECT_EQ(files, 2);
}

}  // namespace
}  // namespace tesmora::e2e
