// The signature check against signatures of the minisign tool itself, and
// the version order the updater compares releases by.

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"
#include "support/update_package.h"
#include "updater/minisign.h"
#include "updater/version.h"
#include "util/base64.h"

namespace tesmora::updater {
namespace {

namespace fs = std::filesystem;

// The minisign tool makes two key pairs and three signatures over one file of 100,003 bytes. The
// forms that must pass come first, then a table of refusals; the file itself is changed last,
// because no signature made here fits it afterwards.
TEST(Minisign, AcceptsTheToolsSignaturesAndRefusesEveryChange) {
  test::TempDir dir;
  const auto maker = test::make_signing_key(dir.path(), "maker");
  const auto other = test::make_signing_key(dir.path(), "other");
  const fs::path file = dir.path() / "package.tar.gz";
  std::ofstream(file, std::ios::binary) << std::string(100'000, 'x') << "end";
  const std::string hashed = test::sign(maker, file);
  const std::string legacy = test::sign(maker, file, true);
  const std::string foreign = test::sign(other, file);

  EXPECT_TRUE(verify_minisign(file, hashed, maker.public_key_base64).ok());
  // The same call takes the .minisig text plain or wrapped once more in Base64; no argument says
  // which, nor whether the signature is a legacy one.
  EXPECT_TRUE(verify_minisign(file, base64_encode(hashed), maker.public_key_base64).ok()) << "as manifests carry it";
  EXPECT_TRUE(verify_minisign(file, legacy, maker.public_key_base64).ok());
  // The key line alone, as `minisign -G` prints it (the .pub file's second
  // line), with the blanks a paste brings along.
  const std::string pub = base64_decode(maker.public_key_base64).value();
  // Cuts the second line out without its line end. With line ends at 10 and 67, it starts at 11
  // and runs 67 - 10 - 1 = 56 characters.
  const std::string key_line = pub.substr(pub.find('\n') + 1, pub.find('\n', pub.find('\n') + 1) - pub.find('\n') - 1);
  ASSERT_EQ(key_line.size(), 56u) << key_line;
  EXPECT_TRUE(verify_minisign(file, hashed, key_line).ok());
  EXPECT_TRUE(verify_minisign(file, hashed, " " + key_line + "\n").ok());
  EXPECT_TRUE(check_public_key(key_line).ok());
  EXPECT_TRUE(check_public_key(maker.public_key_base64).ok());
  EXPECT_EQ(check_public_key("AAAA").error(), "The updater's public key cannot be read.");

  std::string new_comment = hashed;
  // The search text is 18 characters long with its line end, so the x lands at the start of the
  // comment's words. The line end is needed: "untrusted comment: " on the first line would match
  // without it.
  new_comment.insert(new_comment.find("\ntrusted comment: ") + 18, "x");
  struct Case {
    const char* what;
    std::string signature;
    std::string key;
    std::string error;
  };
  // Each row spoils one thing and leaves the rest valid, so the error names that fault. Blanks
  // alone count as a missing signature, other text as an unreadable one.
  const std::vector<Case> cases = {
      {"another key", foreign, maker.public_key_base64, "The update package is signed with another key."},
      {"no signature", " \n", maker.public_key_base64, "The update signature is missing."},
      {"garbage", "not a signature", maker.public_key_base64, "The update signature cannot be read."},
      {"changed trusted comment", new_comment, maker.public_key_base64,
       "The update package does not match its signature."},
      {"unreadable key", hashed, "AAAA", "The updater's public key cannot be read."},
      {"another key's line", hashed,
       [&] {
         // The first row has a foreign signature; here the key is foreign and given as a bare
         // line, so the mismatch must show in that form too.
         const std::string other_pub = base64_decode(other.public_key_base64).value();
         return other_pub.substr(other_pub.find('\n') + 1, 56);
       }(),
       "The update package is signed with another key."},
  };
  for (const auto& c : cases) {
    auto checked = verify_minisign(file, c.signature, c.key);
    ASSERT_FALSE(checked.ok()) << c.what;
    EXPECT_EQ(checked.error(), c.error) << c.what;
  }

  // One changed byte anywhere fails both forms.
  {
    // Opened for reading as well as writing, since writing alone would empty the file. The length
    // stays the same and one x in the long run becomes y.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(50'000);
    f.put('y');
  }
  for (const auto& signature : {hashed, legacy}) {
    auto checked = verify_minisign(file, signature, maker.public_key_base64);
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error(), "The update package does not match its signature.");
  }
}

TEST(Version, OrdersReleasesAsSemanticVersions) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  // A leading v, outer blanks and the build part do not count. Numbers compare as numbers, so
  // 1.10.0 is above 1.9.9 and beta.2 below beta.10. A pre-release comes before its release, a
  // numeric part before a word, and alpha before the longer alpha.1.
  for (const auto& c : std::vector<Case>{{"1.0.0", "1.0.0", 0},
                                         {"v1.0.0", " 1.0.0 ", 0},
                                         {"1.0.0+build.5", "1.0.0", 0},
                                         {"0.9.0", "1.0.0", -1},
                                         {"1.10.0", "1.9.9", 1},
                                         {"2.0.0-beta.2", "2.0.0-beta.10", -1},
                                         {"2.0.0-beta", "2.0.0", -1},
                                         {"2.0.0-1", "2.0.0-alpha", -1},
                                         {"2.0.0-alpha", "2.0.0-alpha.1", -1}}) {
    auto a = parse_version(c.a);
    auto b = parse_version(c.b);
    ASSERT_TRUE(a.ok() && b.ok()) << c.a << " " << c.b;
    const auto order = compare_versions(*a, *b);
    // Only the sign of the comparison matters, so it is folded to -1, 0 or 1 before it meets the
    // table.
    EXPECT_EQ(order < 0 ? -1 : order > 0 ? 1 : 0, c.order) << c.a << " vs " << c.b;
  }
  EXPECT_EQ(parse_version(" v1.2.3 ")->text, "1.2.3");
  // All three numbers are required, without leading zeros; a dash needs something after it, and a
  // blank inside is refused although outer ones are dropped.
  for (const char* bad : {"", "1.0", "1.0.0.0", "01.0.0", "1.0.x", "1.0.0-", "1.0.0-be ta", "latest"}) {
    auto parsed = parse_version(bad);
    ASSERT_FALSE(parsed.ok()) << bad;
    EXPECT_EQ(parsed.error(), std::string("Not a version: ") + bad);
  }
}

}  // namespace
}  // namespace tesmora::updater
