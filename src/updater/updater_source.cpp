/*
 * Decides which manifest address and public key the updater uses: the built-in ones, unless
 * updater.json in the installation replaces them. A missing file means the defaults, but one that
 * is present and unfit is an error, so a broken setting never falls back silently to the built-in
 * source.
 */
#include "updater/updater_source.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>

#include <nlohmann/json.hpp>

#include "updater/update_service.h"
#include "util/atomic_file.h"
#include "util/json_depth.h"
#include "util/posix_io.h"
#include "util/text.h"

namespace tesmora::updater {

namespace fs = std::filesystem;

// Links are resolved first, then two levels are dropped: /opt/tesmora/bin/tesmora gives
// /opt/tesmora/share/tesmora/updater.json. If resolving fails, the path is used as given.
fs::path updater_source_file(const fs::path& executable) {
  std::error_code ec;
  const fs::path program = fs::weakly_canonical(executable, ec);
  return (ec ? executable : program).parent_path().parent_path() / "share" / "tesmora" / "updater.json";
}

Result<UpdaterSource> read_updater_source(const fs::path& executable) {
  UpdaterSource source{std::string(kDefaultEndpoint), std::string(kDefaultPublicKey)};
  const fs::path file = updater_source_file(executable);
  struct stat st {};
  // lstat does not follow a link, so a link at this path, even a dangling one, is refused below as
  // no regular file.
  if (::lstat(file.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return source;
    return err(fmt::format("The updater's file {} cannot be read: {}", file.string(), errno_text(errno)));
  }
  if (!S_ISREG(st.st_mode))
    return err(fmt::format("The updater's file {} cannot be read: it is no regular file", file.string()));
  // Whoever can write this file can choose the signing key. Mode 0644 passes; 0664 and 0646 are
  // refused.
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return err(
        fmt::format("The updater's file {} may be changed by other users, so no update is checked.", file.string()));
  }
  auto text = read_regular_file(file, {64 * 1024, "it is too large"}, /*follow_links=*/false);
  if (!text) return err(fmt::format("The updater's file {} cannot be read: {}", file.string(), text.error()));
  if (!json_depth_within(*text))
    return err(fmt::format("The updater's file {} cannot be read: {}", file.string(), kJsonTooDeep));
  // With exceptions off, bad JSON comes back as a discarded value.
  const auto json = nlohmann::json::parse(*text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    return err(fmt::format("The updater's file {} cannot be read: it is no JSON object", file.string()));
  }
  for (const auto& [key, target] :
       {std::pair{"endpoint", &source.endpoint}, std::pair{"publicKey", &source.public_key}}) {
    auto found = json.find(key);
    // The keys are independent: a file with just an endpoint keeps the built-in public key.
    if (found == json.end() || found->is_null()) continue;
    if (!found->is_string() || trim_unicode_whitespace(found->get_ref<const std::string&>()).empty()) {
      return err(fmt::format("The updater's file {} cannot be read: \"{}\" is not a text", file.string(), key));
    }
    *target = std::string(trim_unicode_whitespace(found->get_ref<const std::string&>()));
  }
  return source;
}

}  // namespace tesmora::updater
