// The manifest's text and the rules every reader applies.

#include "backup/manifest.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"

namespace tesmora::backup {
namespace {

TEST(Manifest, TextIsTwoSpaceJsonWithAllSevenKeysAndNoFinalNewline) {
  // The format version, archive kind and the two collaboration fields are left unset, so the text
  // below also pins their defaults.
  BackupManifest m;
  m.exported_at_unix_secs = -5;
  m.exporter_app_semver = "1.2.3-beta+7";
  // The path mixes a quote, a backslash and a tab, which must come out escaped, with a two-byte
  // UTF-8 letter, which must be written as its raw bytes.
  m.entries = {{"storage/a\"b\\c/\xC3\xA9\t.png", std::string(64, 'a')}};
  EXPECT_EQ(backup_manifest_to_pretty_json(m),
            "{\n"
            "  \"formatVersion\": 1,\n"
            "  \"exportedAtUnixSecs\": -5,\n"
            "  \"exporterAppSemver\": \"1.2.3-beta+7\",\n"
            "  \"entries\": [\n"
            "    {\n"
            "      \"path\": \"storage/a\\\"b\\\\c/\xC3\xA9\\t.png\",\n"
            "      \"sha256_hex\": \"" +
                std::string(64, 'a') +
                "\"\n"
                "    }\n"
                "  ],\n"
                "  \"archiveKind\": \"full_backup\",\n"
                "  \"collaborationVersion\": null,\n"
                "  \"collaborationStepCount\": null\n"
                "}");
  // An empty list stays on one line as [], unlike the filled list above, which is spread over
  // several.
  m.entries.clear();
  m.archive_kind = ArchiveKind::PresetPack;
  const std::string empty = backup_manifest_to_pretty_json(m);
  EXPECT_NE(empty.find("\"entries\": [],\n"), std::string::npos) << empty;
  EXPECT_NE(empty.find("\"archiveKind\": \"preset_pack\""), std::string::npos);
  // Reading the written text back shows that the parser takes the writer's null collaboration
  // fields and keeps the negative time.
  auto back = parse_backup_manifest(empty);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->archive_kind, ArchiveKind::PresetPack);
  EXPECT_EQ(back->exported_at_unix_secs, -5);
}

TEST(Manifest, ReadersRules) {
  // The two-digit digest is deliberate in effect: rows using it are valid, so parsing does not
  // check a digest's length.
  const std::string e = R"({"path":"storage/tesmora.db","sha256_hex":"ab"})";
  // The extra text lands after the entries array and before the closing brace, so it has to bring
  // its own leading comma.
  auto with = [&](const std::string& extra) {
    return R"({"formatVersion":1,"exportedAtUnixSecs":7,"exporterAppSemver":"1.0.0","entries":[)" + e + "]" + extra +
           "}";
  };
  // The kind is compared for valid rows only; its default is also what a manifest without
  // archiveKind must yield.
  struct Row {
    std::string text;
    bool valid;
    ArchiveKind kind = ArchiveKind::FullBackup;
  };
  // Numbers must be written as integers, so 1.0 and 7e0 fail. The format version fits 32 unsigned
  // bits: 4294967295 passes, 4294967296 does not. The time may go down to the lowest signed 64-bit
  // value. Null is accepted for the collaboration fields but not for archiveKind. A manifest may
  // also be an array with its values in key order: six values ending in null pass, three fail.
  const std::vector<Row> rows = {
      {with(""), true},
      {with(R"(,"archiveKind":"guide_pack")"), true, ArchiveKind::GuidePack},
      {with(R"(,"archiveKind":{"preset_pack":null})"), true, ArchiveKind::PresetPack},
      {with(R"(,"ArchiveKind":"guide_pack")"), true},  // another case: an unknown key, skipped
      {with(R"(,"newerKey":{"a":[1,2]})"), true},
      {with(R"(,"collaborationVersion":3,"collaborationStepCount":null)"), true},
      {with(R"(,"archiveKind":null)"), false},
      {with(R"(,"archiveKind":"Full_Backup")"), false},
      {with(R"(,"formatVersion":2)"), false},  // a key given twice
      {with(R"(,"collaborationVersion":-1)"), false},
      {"  " + with("") + " \r\n\t", true},
      {"\xEF\xBB\xBF" + with(""), false},
      {with("") + " x", false},
      {R"({"formatVersion":1.0,"exportedAtUnixSecs":7,"exporterAppSemver":"1","entries":[]})", false},
      {R"({"formatVersion":1,"exportedAtUnixSecs":7e0,"exporterAppSemver":"1","entries":[]})", false},
      {R"({"formatVersion":4294967296,"exportedAtUnixSecs":7,"exporterAppSemver":"1","entries":[]})", false},
      {R"({"formatVersion":4294967295,"exportedAtUnixSecs":-9223372036854775808,"exporterAppSemver":"1","entries":[]})",
       true},
      {R"({"formatVersion":1,"exportedAtUnixSecs":7,"entries":[]})", false},
      {R"({"formatVersion":1,"exportedAtUnixSecs":7,"exporterAppSemver":"1","entries":[{"path":"x"}]})", false},
      {R"({"formatVersion":1,"exportedAtUnixSecs":7,"exporterAppSemver":"1","entries":[{"path":"x","path":"y","sha256_hex":"z"}]})",
       false},
      {R"([1,7,"1.0.0",[["storage/tesmora.db","ab"]],"guide_pack",null])", true, ArchiveKind::GuidePack},
      {R"([1,7,"1.0.0"])", false},
      {R"("a manifest")", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    auto m = parse_backup_manifest(row.text);
    EXPECT_EQ(m.ok(), row.valid) << (m ? "" : m.error());
    // A text accepted against the row's expectation has already failed above, so its kind is not
    // compared as well.
    if (m && row.valid) {
      EXPECT_EQ(m->archive_kind, row.kind);
    } else if (!m) {
      // Every refusal has to say why.
      EXPECT_FALSE(m.error().empty());
    }
  }
}

TEST(Manifest, FileDigestIsLowerCaseHexOfTheBytesOrTheSystemText) {
  test::TempDir dir;
  // Opening the stream is enough to create an empty file. Both streams are temporaries, closed at
  // the end of their statement, so the bytes are on file before they are hashed.
  std::ofstream(dir / "empty", std::ios::binary);
  std::ofstream(dir / "abc", std::ios::binary) << "abc";
  EXPECT_EQ(sha256_file_hex(dir / "empty").value(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // The known SHA-256 of the three bytes; a newline added to the file would change it.
  EXPECT_EQ(sha256_file_hex(dir / "abc").value(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // A file that cannot be opened gives the system's own error text, with neither path nor prefix.
  EXPECT_EQ(sha256_file_hex(dir / "missing").error(), "No such file or directory");
}

}  // namespace
}  // namespace tesmora::backup
