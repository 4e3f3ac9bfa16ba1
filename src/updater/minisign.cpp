/*
 * Checks an update package against a minisign signature and the updater's public key, with
 * libsodium's Ed25519 and BLAKE2b. Key and signature texts are first parsed into fixed-size
 * records and their key ids compared. The package is then verified through its hash or as a whole,
 * depending on the signature's two-letter tag. A second signature covers the first one together
 * with the trusted comment. Success is answered only after both have matched; a step that fails
 * ends the check with an error.
 */
#include "updater/minisign.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sodium.h>

#include <array>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#include "util/base64.h"

namespace tesmora::updater {
namespace {

constexpr std::size_t kKeyIdBytes = 8;
constexpr std::string_view kUntrusted = "untrusted comment:";
// The trailing blank belongs to the prefix: the comment that the second signature covers starts
// right after it.
constexpr std::string_view kTrusted = "trusted comment: ";

struct PublicKey {
  std::array<unsigned char, kKeyIdBytes> id{};
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key{};
};

// `signature` covers the package or its hash; `global` covers the bytes of `signature` followed by
// the trusted comment.
struct Signature {
  bool prehashed = false;
  std::array<unsigned char, kKeyIdBytes> id{};
  std::array<unsigned char, crypto_sign_BYTES> signature{};
  std::string trusted_comment;
  std::array<unsigned char, crypto_sign_BYTES> global{};
};

// The views point into `text`, which must outlive them. Blank lines in between are kept, so
// positions hold, but a final newline adds none: "a\nb\n" gives two lines, just as "a\nb" does.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    auto line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::optional<std::string> decode(std::string_view text) {
  auto bytes = base64_decode(text);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

std::string_view trim_blanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A key record has 42 bytes: the letters "Ed", 8 bytes of key id and 32 bytes of Ed25519 key.
bool is_key_record(const std::string& bytes) {
  return bytes.size() == 2 + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES && bytes.compare(0, 2, "Ed") == 0;
}

// Either form a maker has at hand: the key line that `minisign -G` prints
// (the .pub file's second line), or the whole .pub file in Base64.
std::optional<PublicKey> read_public_key(std::string_view encoded) {
  auto decoded = decode(trim_blanks(encoded));
  if (!decoded) return std::nullopt;
  std::optional<std::string> key;
  // Length and tag tell the two forms apart. Bytes that are no key record are read as the .pub
  // text, whose second line is decoded in turn.
  if (is_key_record(*decoded)) {
    key = std::move(decoded);
  } else {
    auto lines = lines_of(*decoded);
    if (lines.size() < 2 || !lines[0].starts_with(kUntrusted)) return std::nullopt;
    key = decode(trim_blanks(lines[1]));
    if (!key || !is_key_record(*key)) return std::nullopt;
  }
  PublicKey out;
  // Both copies stay within the record because is_key_record has fixed its length.
  std::memcpy(out.id.data(), key->data() + 2, kKeyIdBytes);
  std::memcpy(out.key.data(), key->data() + 2 + kKeyIdBytes, out.key.size());
  return out;
}

std::optional<Signature> read_signature(std::string_view text) {
  std::string holder;
  if (!text.starts_with(kUntrusted)) {
    auto decoded = decode(text);
    if (!decoded) return std::nullopt;
    holder = std::move(*decoded);
    // `text` is only a view, so `holder` must live as long as the lines taken from it below.
    text = holder;
  }
  auto lines = lines_of(text);
  // Lines count by position: untrusted comment, signature record, trusted comment, global
  // signature. Further lines are ignored.
  if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) return std::nullopt;
  auto sig = decode(lines[1]);
  auto global = decode(lines[3]);
  // The record must have exactly 74 bytes (2 + 8 + 64) and the global signature 64, which keeps
  // the copies below in bounds.
  if (!sig || sig->size() != 2 + kKeyIdBytes + crypto_sign_BYTES || !global || global->size() != crypto_sign_BYTES) {
    return std::nullopt;
  }
  Signature out;
  // The tags differ only in case: "ED" marks a signature over the file's hash, "Ed" one over the
  // file itself. Another tag is refused.
  if (sig->compare(0, 2, "ED") == 0) {
    out.prehashed = true;
  } else if (sig->compare(0, 2, "Ed") != 0) {
    return std::nullopt;
  }
  std::memcpy(out.id.data(), sig->data() + 2, kKeyIdBytes);
  std::memcpy(out.signature.data(), sig->data() + 2 + kKeyIdBytes, out.signature.size());
  // Copied, because the line may point into `holder`, which ends with this function.
  out.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  std::memcpy(out.global.data(), global->data(), out.global.size());
  return out;
}

// The file mapped into memory for as long as it is looked at: the legacy
// form signs the whole package, which is not read onto the heap for it.
class MappedFile {
 public:
  explicit MappedFile(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      size_ = static_cast<std::size_t>(st.st_size);
      // mmap refuses a length of 0, so an empty file counts as readable without a mapping; data()
      // then points at a dummy byte and size() is 0.
      if (size_ == 0) {
        ok_ = true;
      } else if (void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0); p != MAP_FAILED) {
        // The mapping outlasts the descriptor closed below; the destructor releases it.
        data_ = p;
        ok_ = true;
      }
    }
    ::close(fd);
  }
  ~MappedFile() {
    if (data_) ::munmap(data_, size_);
  }
  // A copy would unmap the same range twice.
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  bool ok() const { return ok_; }
  const unsigned char* data() const {
    static const unsigned char kNone = 0;
    return data_ ? static_cast<const unsigned char*>(data_) : &kNone;
  }
  std::size_t size() const { return size_; }

 private:
  void* data_ = nullptr;
  std::size_t size_ = 0;
  bool ok_ = false;
};

// The file's BLAKE2b-512 hash, read a piece at a time.
std::optional<std::string> prehash_of(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<char> buffer(1 << 16);
  crypto_generichash_state state;
  // Unkeyed, with the full 64 bytes of output; the final call must ask for the same length.
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // A short last read fails the stream but still delivers bytes: 70000 bytes arrive as 65536 and
    // then 4464, and both pieces are hashed.
    const auto n = static_cast<std::size_t>(in.gcount());
    if (n == 0) break;
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()), n);
  }
  // The end of the file stops the loop too, so bad() is what tells a read error from it.
  if (in.bad()) return std::nullopt;
  std::string hash(crypto_generichash_BYTES_MAX, '\0');
  crypto_generichash_final(&state, reinterpret_cast<unsigned char*>(hash.data()), hash.size());
  return hash;
}

}  // namespace

// Tests only the key's form, with the same reader verify_minisign uses.
Status check_public_key(std::string_view public_key) {
  if (!read_public_key(public_key)) return err("The updater's public key cannot be read.");
  return {};
}

Status verify_minisign(const std::filesystem::path& file, std::string_view signature, std::string_view public_key) {
  // Runs once, even with concurrent callers. sodium_init answers 1 when the library was already
  // set up, so only a negative value is a failure.
  static const bool sodium_ready = sodium_init() >= 0;
  if (!sodium_ready) return err("The update signature cannot be checked on this system.");
  auto key = read_public_key(public_key);
  if (!key) return err("The updater's public key cannot be read.");
  if (signature.find_first_not_of(" \t\r\n") == std::string_view::npos) return err("The update signature is missing.");
  auto sig = read_signature(signature);
  if (!sig) return err("The update signature cannot be read.");
  // The id merely gives a clearer message early; the verification below is what decides.
  if (sig->id != key->id) return err("The update package is signed with another key.");
  bool matches = false;
  if (sig->prehashed) {
    auto hash = prehash_of(file);
    if (!hash) return err("The downloaded update package cannot be read.");
    matches = crypto_sign_verify_detached(sig->signature.data(), reinterpret_cast<const unsigned char*>(hash->data()),
                                          hash->size(), key->key.data()) == 0;
  } else {
    MappedFile mapped(file);
    if (!mapped.ok()) return err("The downloaded update package cannot be read.");
    matches = crypto_sign_verify_detached(sig->signature.data(), mapped.data(), mapped.size(), key->key.data()) == 0;
  }
  if (!matches) return err("The update package does not match its signature.");
  // Rebuilds the message of the second signature: the 64 signature bytes, then the comment without
  // its prefix, so a 20-byte comment makes 84 bytes.
  std::string global_message(reinterpret_cast<const char*>(sig->signature.data()), sig->signature.size());
  global_message += sig->trusted_comment;
  if (crypto_sign_verify_detached(sig->global.data(), reinterpret_cast<const unsigned char*>(global_message.data()),
                                  global_message.size(), key->key.data()) != 0) {
    return err("The update package does not match its signature.");
  }
  return {};
}

}  // namespace tesmora::updater
