/*
 * Pins the SHA-256, SHA-384 and HMAC-SHA-256 helpers to fixed digests, then holds the raw, hex and
 * incremental forms to one another.
 */
#include "util/hash.h"

#include <gtest/gtest.h>

namespace tesmora {
namespace {

TEST(Hash, KnownAnswers) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha384_hex(""),
            "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b");
  EXPECT_EQ(sha384_hex("abc"),
            "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7");
  EXPECT_EQ(to_hex(hmac_sha256("Jefe", "what do ya want for nothing?")),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(Hash, RawDigestMatchesHexAndBytesWithZerosCount) {
  // The explicit length keeps the zero byte and the b; without it the string would end after the
  // a, and the inequality below would fail.
  std::string with_nul("a\0b", 3);
  EXPECT_NE(sha256_hex(with_nul), sha256_hex("a"));
  EXPECT_EQ(to_hex(sha256(with_nul)), sha256_hex(with_nul));
  EXPECT_EQ(sha384(with_nul).size(), 48u);
}

TEST(Hash, StreamEqualsOneShot) {
  std::string data(100'000, 'x');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31);
  Sha256Stream stream;
  // 100,000 bytes make 24 pieces of 4093 and a last one of 1768, which substr cuts short. 4093 is
  // no multiple of the 64-byte SHA-256 block, so pieces end inside blocks.
  for (std::size_t at = 0; at < data.size(); at += 4093) stream.update(std::string_view(data).substr(at, 4093));
  EXPECT_EQ(stream.finish(), sha256(data));
}

}  // namespace
}  // namespace tesmora
