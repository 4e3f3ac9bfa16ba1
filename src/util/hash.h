#pragma once

// SHA-256, SHA-384 and HMAC-SHA256 (OpenSSL). Bytes travel as std::string.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// OpenSSL's EVP_MD_CTX, kept out of this header.
struct evp_md_ctx_st;

namespace tesmora {

using Sha256Digest = std::array<uint8_t, 32>;
using Sha384Digest = std::array<uint8_t, 48>;

Sha256Digest sha256(std::string_view bytes);
Sha384Digest sha384(std::string_view bytes);
Sha256Digest hmac_sha256(std::string_view key, std::string_view message);

// Lower-case hexadecimal.
std::string to_hex(std::span<const uint8_t> bytes);
std::string sha256_hex(std::string_view bytes);
std::string sha384_hex(std::string_view bytes);

// SHA-256 over data that arrives in pieces (files read in blocks).
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;
  void update(std::string_view bytes);
  Sha256Digest finish();

 private:
  ::evp_md_ctx_st* ctx_;
};

}  // namespace tesmora
