/*
 * Checks which written forms of a UUID count as identifiers, which names may serve as a single
 * path component, and that freshly made ids are canonical version 4 UUIDs.
 */
#include "util/id.h"

#include <gtest/gtest.h>

#include <vector>

namespace tesmora {
namespace {

TEST(Identifier, AcceptsTheUsualUuidForms) {
  for (const char* text :
       {"0f8fad5b-d9cb-469f-a165-70867728950e", "0F8FAD5B-D9CB-469F-A165-70867728950E",
        "0f8fad5bd9cb469fa16570867728950e", "{0f8fad5b-d9cb-469f-a165-70867728950e}",
        "urn:uuid:0f8fad5b-d9cb-469f-a165-70867728950e", "  0f8fad5b-d9cb-469f-a165-70867728950e\n"}) {
    EXPECT_TRUE(is_identifier(text)) << text;
  }
}

TEST(Identifier, RefusesEverythingElse) {
  for (const char* text : {"", "../x", "a/b", "not-a-uuid", "0f8fad5b-d9cb-469f-a165-70867728950",
                           "0f8fad5b-d9cb-469f-a165-70867728950g", "{0f8fad5b-d9cb-469f-a165-70867728950e"}) {
    auto s = check_identifier(text);
    ASSERT_FALSE(s.ok()) << text;
    EXPECT_EQ(s.error(), "Invalid identifier format.");
  }
}

TEST(Identifier, PathComponentsCannotLeaveTheirFolder) {
  // The elements are std::string so that the last one keeps its zero byte; as a C string it would
  // read as plain "a".
  for (const std::string& text : std::vector<std::string>{"", ".", "..", "a/b", "a\\b", "c:", std::string("a\0b", 3)}) {
    EXPECT_FALSE(is_safe_path_component(text)) << text;
  }
  EXPECT_TRUE(is_safe_path_component("0f8fad5b-d9cb-469f-a165-70867728950e"));
  // Just one or two dots refer to a folder or its parent; three are an ordinary name.
  EXPECT_TRUE(is_safe_path_component("..."));
}

TEST(Identifier, NewIdsAreVersion4) {
  std::string a = new_uuid_v4(), b = new_uuid_v4();
  EXPECT_NE(a, b);
  EXPECT_TRUE(is_canonical_uuid(a));
  // Counting the dashes, index 14 opens the third group and holds the version. Index 19 opens the
  // fourth, where the variant's top bits 10 leave 8, 9, a or b.
  EXPECT_EQ(a[14], '4');
  EXPECT_NE(std::string("89ab").find(a[19]), std::string::npos);
}

}  // namespace
}  // namespace tesmora
