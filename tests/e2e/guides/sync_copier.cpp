/*
 * Keeps two directory trees in step by comparing, for each relative path, the content digest on
 * either side with the digest both agreed on last. A pass lists both roots once, works out which
 * side changed, then writes or deletes on the other side and records the new agreement in base_.
 * What the copier writes is also noted per side in written_, so that a later listing can tell its
 * own files from those somebody else wrote. That state lives in memory only, so a new object
 * starts with nothing agreed.
 */
#include "e2e/guides/sync_copier.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <stdexcept>
#include <system_error>

#include "util/hash.h"
#include "util/id.h"
#include "util/read_file.h"

namespace tesmora::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kNs = 1'000'000'000;

// Checks every component, so "projects/.tmp/a.json" is hidden because of its folder.
bool hidden(const fs::path& rel) {
  for (const fs::path& part : rel) {
    if (part.string().starts_with(".")) return true;
  }
  return false;
}

std::string bytes_of(const fs::path& file) {
  auto bytes = read_file_bytes(file);
  if (!bytes) throw std::runtime_error("the copier could not read " + file.string());
  return std::move(*bytes);
}

// Uses lstat, so a link's own time would be read. A failed call gives 0, the epoch, which loses to
// any later time.
int64_t mtime_ns(const fs::path& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) return 0;
  return static_cast<int64_t>(st.st_mtim.tv_sec) * kNs + st.st_mtim.tv_nsec;
}

}  // namespace

std::string conflict_copy_name(const std::string& name, Meeting meeting) {
  // The last dot splits the name: "a.tar.gz" gives "a.tar" and ".gz", and a name without a dot
  // gets an empty extension.
  const auto dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
  switch (meeting) {
    case Meeting::NewerWins: return name;
    case Meeting::Dropbox: return stem + " (Dirk's conflicted copy 2026-12-17)" + ext;
    case Meeting::Syncthing: return stem + ".sync-conflict-20261217-101500-DIRK123" + ext;
    case Meeting::SyncthingWholeName: return name + ".sync-conflict-20261217-101500-DIRK123";
    case Meeting::Nextcloud: return stem + " (conflicted copy 2026-12-17 101500)" + ext;
    case Meeting::OneDrive: return stem + "-DESKTOP-DIRK" + ext;
    case Meeting::Seafile: return stem + " (SFConflict dirk@example.com 2026-12-17-10-15-00)" + ext;
    case Meeting::Numbered: return stem + " (1)" + ext;
  }
  return name;
}

SyncCopier::SyncCopier(fs::path a, fs::path b) : roots_{std::move(a), std::move(b)} {}

// Keys are paths relative to the root. A root that is not a directory lists as empty, which sync()
// reads as every agreed file having been deleted there.
std::map<std::string, SyncCopier::Seen> SyncCopier::list(int side) const {
  std::map<std::string, Seen> out;
  std::error_code ec;
  if (!fs::is_directory(roots_[side], ec)) return out;
  for (fs::recursive_directory_iterator it(roots_[side], ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path rel = it->path().lexically_relative(roots_[side]);
    if (hidden(rel)) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file() || it->is_symlink()) continue;
    Seen seen;
    seen.digest = sha256_hex(bytes_of(it->path()));
    seen.mtime_ns = mtime_ns(it->path());
    // Only a file whose content is not the copier's last write is shifted. With an offset of 60 on
    // side 1, a file stamped 1000 s there lists as 1060 s; once carried, it keeps 1060 s on side 0
    // whatever that side's offset.
    auto mine = written_[side].find(rel.string());
    if (mine == written_[side].end() || mine->second != seen.digest) seen.mtime_ns += offsets_[side] * kNs;
    out.emplace(rel.string(), seen);
  }
  return out;
}

void SyncCopier::write(int side, const std::string& rel, const std::string& bytes, int64_t when_ns, Pass& pass) {
  const fs::path target = roots_[side] / rel;
  fs::create_directories(target.parent_path());
  // The leading dot keeps list() from picking up the temporary file, and sharing the target's
  // folder lets the rename replace the target in one step.
  const fs::path temp = target.parent_path() / (".copier-" + new_uuid_v4());
  {
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("the copier could not write " + temp.string());
    std::size_t done = 0;
    // A single call may take only part of the bytes. An error or a zero ends the loop, and the
    // count check below turns that into an exception before the rename.
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    // Set before the rename, so the target appears with its final time. 1'500'000'000 splits into
    // 1 s and 500'000'000 ns.
    const timespec times[2] = {{when_ns / kNs, when_ns % kNs}, {when_ns / kNs, when_ns % kNs}};
    ::futimens(fd, times);
    ::close(fd);
    if (done != bytes.size()) throw std::runtime_error("the copier could not fill " + temp.string());
  }
  fs::rename(temp, target);
  written_[side][rel] = sha256_hex(bytes);
  ++pass.carried;
  pass.done.push_back("wrote " + rel + " on side " + std::to_string(side));
  if (rel.ends_with(".json")) pass.touched_json[side] = true;
}

void SyncCopier::remove(int side, const std::string& rel, Pass& pass) {
  fs::path target = roots_[side] / rel;
  std::error_code ec;
  fs::remove(target, ec);
  // Forgotten so that the same content, if somebody writes it here again, has its time shifted as
  // theirs.
  written_[side].erase(rel);
  ++pass.carried;
  pass.done.push_back("deleted " + rel + " on side " + std::to_string(side));
  if (rel.ends_with(".json")) pass.touched_json[side] = true;
  // Folders left empty go too, up to the team folder's own (projects/, locks/).
  for (fs::path dir = target.parent_path(); dir.parent_path() != roots_[side] && dir != roots_[side];
       dir = dir.parent_path()) {
    // For projects/x/images/0.png this tries images, then x, and the loop ends at projects. The
    // first folder that still holds something stops the climb.
    if (!fs::is_empty(dir, ec) || ec) break;
    fs::remove(dir, ec);
  }
}

// only_from, when given, must be 0 or 1, since it indexes the per-side arrays.
SyncCopier::Pass SyncCopier::sync(Meeting meeting, std::optional<int> only_from) {
  Pass pass;
  const std::map<std::string, Seen> sides[2] = {list(0), list(1)};
  std::set<std::string> names;
  for (const auto& side : sides) {
    for (const auto& [rel, seen] : side) names.insert(rel);
  }
  // Files gone from both sides appear in neither listing; their base_ entries are dropped only if
  // they are visited too.
  for (const auto& [rel, digest] : base_) names.insert(rel);

  // Absence on the source side is carried as a deletion. base_ changes after the write, so if that
  // throws, the file still counts as changed in the next pass.
  auto carry = [&](int from, const std::string& rel) {
    const int to = 1 - from;
    auto it = sides[from].find(rel);
    if (it == sides[from].end()) {
      remove(to, rel, pass);
      base_.erase(rel);
      return;
    }
    write(to, rel, bytes_of(roots_[from] / rel), it->second.mtime_ns, pass);
    base_[rel] = it->second.digest;
  };

  for (const std::string& rel : names) {
    const auto a = sides[0].find(rel), b = sides[1].find(rel);
    const std::optional<std::string> now[2] = {a != sides[0].end() ? std::optional(a->second.digest) : std::nullopt,
                                               b != sides[1].end() ? std::optional(b->second.digest) : std::nullopt};
    const auto known = base_.find(rel);
    const std::optional<std::string> base = known != base_.end() ? std::optional(known->second) : std::nullopt;
    // Covers the same edit made on both sides and a deletion on both: nothing is carried and no
    // conflict counted. Times are not compared.
    if (now[0] == now[1]) {
      if (now[0]) {
        base_[rel] = *now[0];
      } else {
        base_.erase(rel);
      }
      continue;
    }
    // An empty optional stands for no file, so creation and deletion count as changes just as an
    // edit does.
    const bool changed[2] = {now[0] != base, now[1] != base};
    // Files changed on the other side, or on both, keep their old base_ entry, so a later pass
    // still finds them changed.
    if (only_from) {
      if (changed[*only_from] && !changed[1 - *only_from]) carry(*only_from, rel);
      continue;
    }
    if (changed[0] != changed[1]) {
      carry(changed[0] ? 0 : 1, rel);
      continue;
    }
    ++pass.conflicts;
    // A deletion that meets an edit: the edited file stays, on both sides.
    if (!now[0] || !now[1]) {
      pass.met.push_back(rel + ": deleted on side " + std::to_string(now[0] ? 1 : 0) + ", kept");
      carry(now[0] ? 0 : 1, rel);
      continue;
    }
    // Equal times go to side 0.
    const int winner = b->second.mtime_ns > a->second.mtime_ns ? 1 : 0;
    const int loser = 1 - winner;
    const auto& lost = loser == 0 ? a->second : b->second;
    if (meeting != Meeting::NewerWins) {
      const fs::path place = fs::path(rel).parent_path();
      const std::string name = fs::path(rel).filename().string();
      std::string copy = (place / conflict_copy_name(name, meeting)).string();
      // Both sides are checked because the copy is written to both. If "project (1).json" is
      // taken, the next try is "project (1) (2).json".
      for (int n = 2; fs::exists(roots_[0] / copy) || fs::exists(roots_[1] / copy); ++n) {
        const std::string numbered = conflict_copy_name(name, meeting);
        const auto dot = numbered.rfind('.');
        copy = (place / (numbered.substr(0, dot) + " (" + std::to_string(n) + ")" + numbered.substr(dot))).string();
      }
      // The losing bytes must be read before carry() below overwrites them. Writing the copy to
      // both sides and entering it in base_ makes the next pass see it as agreed.
      const std::string bytes = bytes_of(roots_[loser] / rel);
      write(0, copy, bytes, lost.mtime_ns, pass);
      write(1, copy, bytes, lost.mtime_ns, pass);
      base_[copy] = lost.digest;
      pass.met.push_back(rel + ": side " + std::to_string(winner) + " kept, the other as " + copy);
    } else {
      pass.met.push_back(rel + ": side " + std::to_string(winner) + " kept, the other dropped");
    }
    carry(winner, rel);
  }
  return pass;
}

// Compares paths and contents, not times. The added slash keeps "projects" from matching
// "projects-old/a.json".
bool SyncCopier::in_step(const std::string& under) const {
  auto a = list(0), b = list(1);
  for (auto* side : {&a, &b}) {
    std::erase_if(*side, [&](const auto& entry) { return !under.empty() && !entry.first.starts_with(under + "/"); });
  }
  if (a.size() != b.size()) return false;
  // Both maps are sorted by path and equal in size, so walking them in parallel finds any
  // difference.
  for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
    if (ia->first != ib->first || ia->second.digest != ib->second.digest) return false;
  }
  return true;
}

}  // namespace tesmora::e2e
