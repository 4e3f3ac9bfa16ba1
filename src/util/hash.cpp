/*
 * One-shot and streamed digests over OpenSSL, returned as fixed-size arrays that to_hex turns into
 * text. A failing OpenSSL call surfaces as std::bad_alloc, so callers get either a complete digest
 * or an exception.
 */
#include "util/hash.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <new>

namespace tesmora {
namespace {

// These calls fail only when OpenSSL cannot allocate; that is treated like
// any other allocation failure.
void check(int ok) {
  if (ok != 1) throw std::bad_alloc();
}

// N must equal the size of md's digest: EVP_Digest writes that many bytes into out without knowing
// its length, 32 for SHA-256 and 48 for SHA-384.
template <std::size_t N>
std::array<uint8_t, N> digest(const EVP_MD* md, std::string_view bytes) {
  std::array<uint8_t, N> out{};
  unsigned int len = 0;
  check(EVP_Digest(bytes.data(), bytes.size(), out.data(), &len, md, nullptr));
  return out;
}

}  // namespace

Sha256Digest sha256(std::string_view bytes) { return digest<32>(EVP_sha256(), bytes); }
Sha384Digest sha384(std::string_view bytes) { return digest<48>(EVP_sha384(), bytes); }

Sha256Digest hmac_sha256(std::string_view key, std::string_view message) {
  Sha256Digest out{};
  unsigned int len = 0;
  const auto* data = reinterpret_cast<const unsigned char*>(message.data());
  // HMAC answers with a pointer, null on failure, so check() does not fit here.
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), data, message.size(), out.data(), &len)) {
    throw std::bad_alloc();
  }
  return out;
}

std::string to_hex(std::span<const uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    // High half first: 0xAF becomes "af".
    out += digits[b >> 4];
    out += digits[b & 0x0F];
  }
  return out;
}

std::string sha256_hex(std::string_view bytes) { return to_hex(sha256(bytes)); }
std::string sha384_hex(std::string_view bytes) { return to_hex(sha384(bytes)); }

Sha256Stream::Sha256Stream() : ctx_(EVP_MD_CTX_new()) {
  if (!ctx_) throw std::bad_alloc();
  check(EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr));
}

Sha256Stream::~Sha256Stream() { EVP_MD_CTX_free(ctx_); }

void Sha256Stream::update(std::string_view bytes) { check(EVP_DigestUpdate(ctx_, bytes.data(), bytes.size())); }

// Finalizing ends the context's run: neither update nor finish may follow on the same object.
Sha256Digest Sha256Stream::finish() {
  Sha256Digest out{};
  unsigned int len = 0;
  check(EVP_DigestFinal_ex(ctx_, out.data(), &len));
  return out;
}

}  // namespace tesmora
