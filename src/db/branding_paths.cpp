/*
 * Checks a stored path in two passes. The text is cut into pieces and must begin with the pieces
 * of the allowed folder; then both paths are resolved on disk and compared again, since a link can
 * lead elsewhere.
 */
#include "db/branding_paths.h"

#include <string>
#include <system_error>
#include <vector>

namespace tesmora::db {

namespace fs = std::filesystem;

namespace {

std::optional<std::vector<std::string>> split_relative(std::string_view text) {
  std::vector<std::string> pieces;
  std::string piece;
  auto finish = [&]() -> bool {
    // The empty test refuses "", "/logo.png", "a//b" and "a/"; the colon test refuses drive
    // prefixes such as "C:".
    if (piece.empty() || piece == "." || piece == ".." || piece.find(':') != std::string::npos) return false;
    pieces.push_back(std::move(piece));
    piece.clear();
    return true;
  };
  for (char c : text) {
    if (c == '\0') return std::nullopt;
    if (c == '/' || c == '\\') {
      if (!finish()) return std::nullopt;
    } else {
      piece.push_back(c);
    }
  }
  if (!finish()) return std::nullopt;
  return pieces;
}

// Compares whole components, so /s/branding2 does not count as inside /s/branding.
bool is_within(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

}  // namespace

std::optional<fs::path> resolve_branding_file(const fs::path& storage, std::string_view relative,
                                              std::string_view inside) {
  auto pieces = split_relative(relative);
  auto folder = split_relative(inside);
  // At least one piece must follow the folder, so "branding" alone is refused.
  if (!pieces || !folder || pieces->size() <= folder->size()) return std::nullopt;
  fs::path root = storage;
  for (std::size_t i = 0; i < folder->size(); ++i) {
    if ((*pieces)[i] != (*folder)[i]) return std::nullopt;
    root /= (*folder)[i];
  }
  fs::path file = storage;
  for (const auto& p : *pieces) file /= p;
  // Links inside the folder must not lead out of it.
  std::error_code ec;
  fs::path real_root = fs::weakly_canonical(root, ec);
  if (ec) return std::nullopt;
  fs::path real_file = fs::weakly_canonical(file, ec);
  if (ec || !is_within(real_file, real_root) || real_file == real_root) return std::nullopt;
  // The unresolved path is returned; the resolved one serves only the check.
  return file;
}

}  // namespace tesmora::db
