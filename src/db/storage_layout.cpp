/*
 * Works out where libraries, projects and working copies live on disk, and does the small file
 * jobs around them: creating folders, recognising a SQLite file and deleting a busy one. Functions
 * that return a path only compute it, while the ensure functions touch the disk. Project folders
 * hang below a given root, and ids are checked before they become part of a path. Per-user cache
 * and working folders are named by a hash of the team folder's path text, so the hash must stay
 * the same from run to run.
 */
#include "db/storage_layout.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <thread>

#include "util/create_folders.h"
#include "util/id.h"
#include "util/text.h"

namespace tesmora::db {
namespace {

// Twelve attempts have eleven waits between them, 25 * (1 + 2 + ... + 11) = 1650 ms at most.
constexpr int kRemoveAttempts = 12;
constexpr std::chrono::milliseconds kRemoveStep{25};

// Decimal digits of an unsigned value, at most 20, so the result fits in a folder name as it is.
std::string hash_text(std::string_view folder_path) { return std::to_string(library_path_hash(folder_path)); }

Status create_all(const fs::path& dir) { return create_folders(dir); }

// True when the metadata of the path can be read.
bool metadata_readable(const fs::path& path) {
  // The error_code overload makes a failed lookup, such as one refused by permissions, count as
  // unreadable instead of throwing.
  std::error_code ec;
  auto st = fs::status(path, ec);
  return !ec && st.type() != fs::file_type::not_found;
}

// Creates the folder unless something (a file too) already stands there.
Status ensure_dir(const fs::path& dir) {
  if (metadata_readable(dir)) return {};
  return create_all(dir);
}

// SipHash-1-3 with the all-zero key.
class SipHash13 {
 public:
  void write(std::string_view bytes) {
    for (char c : bytes) push(static_cast<uint8_t>(c));
  }
  void push(uint8_t b) {
    // Bytes fill the word from its low end: the first lands in bits 0 to 7, the eighth in bits 56
    // to 63. The full word is then mixed in and the next byte starts a new one.
    tail_ |= static_cast<uint64_t>(b) << (8 * (length_ % 8));
    ++length_;
    if (length_ % 8 == 0) {
      compress(tail_);
      tail_ = 0;
    }
  }
  // Changes the state, so call it once, after the last byte.
  uint64_t finish() {
    // At most seven bytes are left over, so the top byte is free for the length modulo 256. For
    // "ab" and 0xFF the last word is 0x0300000000FF6261.
    compress(tail_ | (static_cast<uint64_t>(length_ & 0xFF) << 56));
    v_[2] ^= 0xFF;
    // Three closing rounds against one per word in compress(): the 3 and the 1 in the name.
    for (int i = 0; i < 3; ++i) round();
    return v_[0] ^ v_[1] ^ v_[2] ^ v_[3];
  }

 private:
  // b must lie between 1 and 63, since shifting a 64-bit value by 64 is undefined. The calls below
  // pass 13 to 32.
  static uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }
  // The order and the rotation counts are part of the hash. Any change gives other values, and
  // existing cache and working folders would no longer be found.
  void round() {
    auto& v = v_;
    v[0] += v[1];
    v[1] = rotl(v[1], 13);
    v[1] ^= v[0];
    v[0] = rotl(v[0], 32);
    v[2] += v[3];
    v[3] = rotl(v[3], 16);
    v[3] ^= v[2];
    v[0] += v[3];
    v[3] = rotl(v[3], 21);
    v[3] ^= v[0];
    v[2] += v[1];
    v[1] = rotl(v[1], 17);
    v[1] ^= v[2];
    v[2] = rotl(v[2], 32);
  }
  void compress(uint64_t m) {
    v_[3] ^= m;
    round();
    v_[0] ^= m;
  }

  // The initial state for k0 = k1 = 0: "somepseudorandomlygeneratedbytes".
  std::array<uint64_t, 4> v_{0x736f6d6570736575ULL, 0x646f72616e646f6dULL, 0x6c7967656e657261ULL,
                             0x7465646279746573ULL};
  uint64_t tail_ = 0;
  uint64_t length_ = 0;
};

std::error_code unlink_file(const fs::path& file) {
  if (::unlink(file.c_str()) == 0) return {};
  // errno is read straight after the failed call, before anything else can overwrite it.
  return std::error_code(errno, std::system_category());
}

// Linux lets an open file be unlinked; only a busy mount point or a running
// file on some filesystems refuse, so these two stand for "in use".
bool is_busy(const std::error_code& ec) {
  return ec == std::errc::device_or_resource_busy || ec == std::errc::text_file_busy;
}

}  // namespace

Result<fs::path> storage_dir(const platform::Folders& folders) {
  auto app_data = folders.app_data_dir();
  if (!app_data) return err("Could not determine application data directory: " + app_data.error());
  return *app_data / "storage";
}

Result<fs::path> project_images_dir(const fs::path& root, std::string_view project_id) {
  // Has to come before the join: appending an absolute path with "/" would replace the root
  // altogether.
  TRY(check_path_id(project_id));
  return root / "projects" / std::string(project_id) / "images";
}

bool is_own_image_path(std::string_view path, std::string_view project_id) {
  const std::string prefix = "projects/" + std::string(project_id) + "/images/";
  // The prefix test runs first, so substr stays in range. For project "p1",
  // "projects/p1/images/a.png" leaves "a.png" to be checked as a single name.
  return path.starts_with(prefix) && is_safe_path_component(path.substr(prefix.size()));
}

Status ensure_project_images_dir(const fs::path& root, std::string_view project_id) {
  const fs::path images = TRY(project_images_dir(root, project_id));
  // The library's own folder is never made here: a team folder that is
  // away must not come back empty in its place.
  if (!metadata_readable(root)) return err(folder_missing_text(root));
  return ensure_dir(images);
}

std::string folder_missing_text(const fs::path& folder) {
  return "Team folder does not exist: " + folder.string() + ". It may have been moved or disconnected.";
}

fs::path branding_dir(const fs::path& root) { return root / "branding"; }

Status ensure_branding_dir(const fs::path& root) { return ensure_dir(branding_dir(root)); }

fs::path preset_templates_dir(const fs::path& root) { return branding_dir(root) / "export_preset_templates"; }

Status ensure_preset_templates_dir(const fs::path& root) { return create_all(preset_templates_dir(root)); }

// The text is hashed as given, without normalising the path, so "/srv/team" and "/srv/team/" count
// as different folders.
uint64_t library_path_hash(std::string_view folder_path) {
  SipHash13 h;
  // Invalid UTF-8 is hashed as U+FFFD, like an unpaired surrogate elsewhere.
  h.write(is_valid_utf8(folder_path) ? std::string(folder_path) : to_utf8(to_u32(folder_path)));
  // 0xFF never occurs in UTF-8, so it marks the end of the text unmistakably.
  h.push(0xFF);
  return h.finish();
}

Result<fs::path> library_cache_db_path(const platform::Folders& folders, std::string_view team_folder) {
  fs::path cache = TRY(folders.cache_dir());
  return cache / ("tesmora_library_cache_" + hash_text(team_folder)) / "library.db";
}

Result<fs::path> working_dir(const platform::Folders& folders, std::string_view team_folder) {
  fs::path state = TRY(folders.state_dir());
  return state / ("tesmora_working_" + hash_text(team_folder));
}

Result<fs::path> working_db_path(const platform::Folders& folders, std::string_view team_folder,
                                 std::string_view project_id) {
  TRY(check_path_id(project_id));
  return TRY(working_dir(folders, team_folder)) / (std::string(project_id) + ".db");
}

bool has_sqlite_header(const fs::path& file) {
  static constexpr char kHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::array<char, 16> head{};
  // A file shorter than 16 bytes, an empty one included, fails this read and is not taken for a
  // database.
  if (!in.read(head.data(), head.size())) return false;
  // The closing zero byte is compared too. A match speaks only for the header, not for the rest of
  // the file.
  return std::equal(head.begin(), head.end(), kHeader);
}

Status remove_file_with_retry(const fs::path& file) {
  return remove_file_with_retry(
      file, RemoveOps{unlink_file, [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }});
}

Status remove_file_with_retry(const fs::path& file, const RemoveOps& ops) {
  // A file that is already gone counts as removed.
  if (!metadata_readable(file)) return {};
  for (int attempt = 1;; ++attempt) {
    std::error_code failure = ops.unlink(file);
    if (!failure) return {};
    // Errors other than busy end the loop at once, as waiting would not help. The last attempt
    // returns here too, without another sleep.
    if (!is_busy(failure) || attempt == kRemoveAttempts) return err(failure.message());
    ops.sleep(kRemoveStep * attempt);
  }
}

std::set<std::string> open_working_copy_ids(const std::vector<std::string>& working_pool_keys,
                                            std::string_view library_id) {
  // The colon keeps one id from matching a longer one: with library "ab", the key "ab:7" gives "7"
  // and "abc:7" is passed over.
  std::string prefix = std::string(library_id) + ":";
  std::set<std::string> ids;
  for (const auto& key : working_pool_keys) {
    if (key.starts_with(prefix)) ids.insert(key.substr(prefix.size()));
  }
  return ids;
}

}  // namespace tesmora::db
