// Edit-lock files: their format, taking them between machines, the rule
// that decides who may edit, and the clean-up of release locks.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "collaboration/locks.h"
#include "collaboration/release_locks.h"
#include "collaboration/team_folder_fixture.h"
#include "db/pool_open.h"
#include "platform/testing/manual_clock.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace tesmora::collaboration_test {
namespace {

using namespace collaboration;
using platform::testing::ManualClock;
using std::chrono::seconds;

constexpr std::string_view kMe = "machine-me";
constexpr std::string_view kOther = "machine-other";
// The fixed "now" of most tests. Expiry is inclusive, so a lock built with exactly kTen as its
// expiry has already run out when it is judged at kTen; several cases below use that as their
// expired lock.
const Timestamp kTen = at("2024-05-01T10:00:00Z");

// A plain edit lock: not releasing and without a version. The display name is made from the
// machine id ("m1" gives "m1 name"), so two locks with the same machine and expiry compare equal.
ProjectLock edit_lock(std::string_view machine, Timestamp expires) {
  return {std::string(machine), std::string(machine) + " name", expires, false, std::nullopt};
}

// A lock held while a new version is on its way to the other machines. `version` is the one they
// must wait for; nullopt stands for a release that names none.
ProjectLock release_lock(std::string_view machine, Timestamp expires, std::optional<int32_t> version) {
  return {std::string(machine), std::string(machine) + " name", expires, true, version};
}

// A team folder with one guide id, new for each instance, so cases cannot see each other's files.
// `put` writes the lock's bytes straight to disk without the taking rules, which lets a test set
// up states that take_edit_lock would refuse to create.
struct Folder {
  test::TempDir dir;
  std::string id = new_uuid_v4();
  fs::path root() const { return dir.path(); }
  fs::path own() const { return lock_file_path(root(), id); }
  void put(const fs::path& file, const ProjectLock& lock) const { write_file(file, serialize_lock(lock)); }
  void put(const ProjectLock& lock) const { put(own(), lock); }
};

TEST(LockFormat, WrittenCompactAndReadLeniently) {
  // The fraction .120 is written with its three digits, while the whole second below has no
  // fraction at all. A missing version is written as null and not left out.
  ProjectLock lock = edit_lock("m1", at("2024-05-01T10:10:00.120Z"));
  EXPECT_EQ(
      serialize_lock(lock),
      R"({"machine_id":"m1","display_name":"m1 name","expires_at":"2024-05-01T10:10:00.120Z","releasing":false,"content_version":null})");
  EXPECT_EQ(
      serialize_lock(release_lock("m1", kTen, 7)),
      R"({"machine_id":"m1","display_name":"m1 name","expires_at":"2024-05-01T10:00:00Z","releasing":true,"content_version":7})");

  struct Case {
    std::string text;
    bool readable;
  };
  // Key order, unknown keys and a null version do not matter, and the two release fields may be
  // absent. A missing or wrongly typed field makes the whole text unreadable, and so does anything
  // after the closing brace.
  const std::vector<Case> cases = {
      {R"({"machine_id":"m","display_name":"d","expires_at":"2024-05-01T12:00:00+02:00"})", true},
      {R"({"display_name":"d","expires_at":"2024-05-01T10:00:00Z","machine_id":"m","x":[1],"content_version":null})",
       true},
      {R"({"machine_id":"m","display_name":"d"})", false},
      {R"({"machine_id":"m","display_name":"d","expires_at":5})", false},
      {R"({"machine_id":"m","display_name":"d","expires_at":"2024-05-01T10:00:00Z","releasing":"yes"})", false},
      {R"({})", false},
      {R"({"machine_id":"m","display_name":"d","expires_at":"2024-05-01T10:00:00Z"} x)", false},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_lock(c.text).ok(), c.readable) << c.text;
  // The first case has neither release field, so it reads as a plain edit lock. Its expiry of
  // 12:00 at +02:00 is 10:00 UTC, which is kTen: offsets are converted and not dropped.
  auto minimal = parse_lock(cases[0].text).value();
  EXPECT_FALSE(minimal.releasing);
  EXPECT_EQ(minimal.content_version, std::nullopt);
  EXPECT_EQ(minimal.expires_at, kTen);
}

TEST(LockFormat, ExpiryIsExactToTheNanosecond) {
  const ProjectLock lock = edit_lock(kOther, at("2024-05-01T10:10:00.000Z"));
  // One nanosecond before its expiry the lock still holds; at the very instant of the expiry it is
  // over. Rounding either time to milliseconds or seconds would make the first check fail.
  EXPECT_FALSE(lock.expired(at("2024-05-01T10:09:59.999999999Z")));
  EXPECT_TRUE(lock.expired(at("2024-05-01T10:10:00Z")));
}

TEST(BlockingRule, WhoMayEdit) {
  struct Case {
    std::string name;
    ProjectLock lock;
    // The newest version of the guide that this machine knows of; nullopt when it knows none.
    std::optional<int32_t> latest;
    bool blocks;
  };
  const Timestamp later = kTen + seconds(60);
  const Timestamp earlier = kTen - seconds(1);
  // Expiry comes first: an expired lock blocks nobody. A plain lock in force blocks everyone but
  // its holder. A releasing lock blocks its holder too, until the version it names is here: with
  // version 5, knowing 4 blocks and knowing 5 does not. If it names no version, even knowing 9
  // does not help and only expiry ends it.
  const std::vector<Case> cases = {
      {"another machine's lock in force", edit_lock(kOther, later), std::nullopt, true},
      {"my own lock", edit_lock(kMe, later), std::nullopt, false},
      {"another machine's expired lock", edit_lock(kOther, earlier), std::nullopt, false},
      {"releasing, version not known here", release_lock(kOther, later, 5), std::nullopt, true},
      {"releasing, older version here", release_lock(kOther, later, 5), 4, true},
      {"releasing, version arrived", release_lock(kOther, later, 5), 5, false},
      {"releasing, no version", release_lock(kOther, later, std::nullopt), 9, true},
      {"my own release, version not arrived", release_lock(kMe, later, 5), 4, true},
      {"releasing, expired", release_lock(kOther, earlier, 5), std::nullopt, false},
  };
  for (const Case& c : cases) EXPECT_EQ(lock_blocks(c.lock, kMe, c.latest, kTen), c.blocks) << c.name;
}

// A lock lives for its own length from when this machine first saw it: an
// expiry years ahead (a file made to block, a writer whose clock runs
// ahead) ends a lock's lifetime after that, and the guide can be taken then.
TEST(TakeEditLock, AnExpiryFarAheadEndsALifetimeAfterTheLockWasFirstSeen) {
  Folder folder;
  write_file(folder.own(), serialize_lock(edit_lock(kOther, at("9999-12-31T23:59:59Z"))));
  // The file's time comes from the real clock, so the manual clock below is set relative to the
  // real time and not to kTen.
  const Timestamp written = std::chrono::time_point_cast<TimestampDuration>(std::chrono::system_clock::now());
  // Reading as written gives back the stored expiry untouched; only read_edit_lock, below,
  // replaces it with the judged one.
  EXPECT_EQ(read_lock_as_written(folder.root(), folder.id)->expires_at, at("9999-12-31T23:59:59Z"));

  ManualClock clock(written + seconds(30));
  // This first read fixes the end of the lock. Seen 30 seconds after writing, it ends at written +
  // 30 s + one lifetime, and the checks after it move the clock but not that end.
  const auto seen = read_edit_lock(folder.root(), folder.id, clock.now());
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->expires_at, written + seconds(30) + kEditLockLifetime);
  EXPECT_TRUE(current_edit_lock(folder.root(), folder.id, kMe, clock.now())) << "still in force at first";
  EXPECT_FALSE(can_take_edit_lock(folder.root(), folder.id, kMe, clock));
  // One second before the judged end the lock still holds, and at the end itself it is free. The
  // file on disk still says 9999, so taking it must go by the judged end too.
  clock.set(written + seconds(30) + kEditLockLifetime - seconds(1));
  EXPECT_TRUE(current_edit_lock(folder.root(), folder.id, kMe, clock.now()));
  clock.set(written + seconds(30) + kEditLockLifetime);
  EXPECT_FALSE(current_edit_lock(folder.root(), folder.id, kMe, clock.now()));
  EXPECT_TRUE(can_take_edit_lock(folder.root(), folder.id, kMe, clock));
  EXPECT_TRUE(take_edit_lock(folder.root(), folder.id, edit_lock(kMe, clock.now() + kEditLockLifetime), clock).ok());
}

// The length a lock is judged by: its expiry less its file's time (a time
// ahead of this machine's clock counts as now), at most a lock's lifetime;
// a lock that ended more than its length before it was first seen here is
// over already.
TEST(ReadEditLock, ALockIsJudgedOnThisMachinesClock) {
  // Real time again, because each case sets its file's time as an offset from it.
  const Timestamp now = std::chrono::time_point_cast<TimestampDuration>(std::chrono::system_clock::now());
  struct Case {
    std::string name;
    seconds expiry;               // from now, as written
    seconds file;                 // the file's time, from now
    std::optional<seconds> ends;  // from now, as judged; none: over already
  };
  // Worked through: a clock 10 minutes behind wrote expiry 0 and file time -600, a length of 600,
  // so the lock ends 600 s from now although its written expiry has come. The lock that ended an
  // hour ago also has length 600 (-3600 less -4200), but 3600 s have passed since its end, more
  // than its length, so it is over. An expiry before the file's time leaves no length at all.
  const std::vector<Case> cases = {
      {"written here just now", seconds(600), seconds(0), seconds(600)},
      {"written by a clock 10 minutes ahead, time kept", seconds(1200), seconds(600), seconds(600)},
      {"written by a clock 10 minutes behind, time kept", seconds(0), seconds(-600), seconds(600)},
      {"renewed 4 minutes ago", seconds(360), seconds(-240), seconds(600)},
      {"a short lock", seconds(30), seconds(0), seconds(30)},
      {"a file time years ahead", seconds(600), seconds(3600 * 24 * 365), seconds(600)},
      {"ended an hour ago", seconds(-3600), seconds(-4200), std::nullopt},
      {"an expiry before its own writing", seconds(-10), seconds(0), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder;
    write_file(folder.own(), serialize_lock(edit_lock(kOther, now + c.expiry)));
    const auto file_time = std::chrono::duration_cast<std::chrono::seconds>((now + c.file).time_since_epoch());
    // The two entries are the access time and the modification time. They are set after the write,
    // since writing the file would stamp it with the present time again.
    const timespec times[2] = {{static_cast<time_t>(file_time.count()), 0},
                               {static_cast<time_t>(file_time.count()), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.own().c_str(), times, 0), 0);
    const auto lock = read_edit_lock(folder.root(), folder.id, now);
    // A lock that is over is still returned, with an expiry that has passed. An empty result would
    // mean that there is no lock to read, so callers have to check expiry themselves.
    ASSERT_TRUE(lock);
    if (c.ends) {
      // The file's time is kept in whole seconds here: within one second.
      EXPECT_LE(lock->expires_at, now + *c.ends + seconds(1));
      EXPECT_GE(lock->expires_at, now + *c.ends - seconds(1));
      EXPECT_FALSE(lock->expired(now));
    } else {
      EXPECT_TRUE(lock->expired(now));
    }
    // Read again later, the same file keeps the end it was given.
    EXPECT_EQ(read_edit_lock(folder.root(), folder.id, now + seconds(5))->expires_at, lock->expires_at);
  }
}

TEST(TakeEditLock, WhatIsInTheWay) {
  struct Case {
    std::string name;
    std::optional<std::string> existing;  // bytes of the lock file before
    bool stale = false;                   // untouched for more than the grace
    std::string answer;                   // "" = taken
  };
  // The first 20 bytes of this text also serve as the half-written file: cut off in the middle of
  // the JSON, it cannot be parsed.
  const std::string in_force = serialize_lock(edit_lock(kOther, kTen + seconds(60)));
  // A file that cannot be parsed is not treated as free, because its writer may still be busy: the
  // caller is told to try again. Only when it has lain untouched for longer than the grace may it
  // be replaced. The expired case expires at exactly kTen, the clock's time.
  const std::vector<Case> cases = {
      {"no lock file", std::nullopt, false, ""},
      {"my own lock", serialize_lock(edit_lock(kMe, kTen + seconds(5))), false, ""},
      {"another machine's lock in force", in_force, false, "Project is locked by another user."},
      {"another machine's expired lock", serialize_lock(edit_lock(kOther, kTen)), false, ""},
      {"an empty object", "{}", false, "Project lock file is temporarily unavailable; try again shortly."},
      {"half written", in_force.substr(0, 20), false,
       "Project lock file is temporarily unavailable; try again shortly."},
      {"half written and abandoned long ago", in_force.substr(0, 20), true, ""},
  };
  ManualClock clock(kTen);
  const ProjectLock mine = edit_lock(kMe, kTen + kEditLockLifetime);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder;
    if (c.existing) {
      write_file(folder.own(), *c.existing);
      if (c.stale) {
        // An hour back on the real clock, which also stamped the other cases' files; the manual
        // clock has no part in a file's time.
        const timespec old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, folder.own().c_str(), old, 0), 0);
      }
    }
    auto taken = take_edit_lock(folder.root(), folder.id, mine, clock);
    EXPECT_EQ(taken.ok() ? "" : taken.error(), c.answer);
    if (c.answer.empty()) {
      // After a success the file holds the new lock in full, with nothing left of the old one.
      EXPECT_EQ(read_lock_as_written(folder.root(), folder.id), mine);
    } else {
      // A refusal must leave the file byte for byte as it was, or it would damage another
      // machine's lock or a write in progress.
      EXPECT_EQ(read_file(folder.own()), *c.existing);
    }
    // Only the lock file itself is in the folder: no temporary name stays.
    EXPECT_EQ(tree(locks_dir(folder.root())), (std::vector<std::string>{folder.id + ".lock"}));
  }
}

TEST(TakeEditLock, OfTwoMachinesTakingAtOnceExactlyOneWins) {
  ManualClock clock(kTen);
  // Which thread gets ahead differs from run to run, so one round would prove little. Each round
  // has a new folder, so every race starts without a lock file.
  for (int round = 0; round < 40; ++round) {
    Folder folder;
    // A starting gate: each thread adds one and spins until it reads 2, so that both calls begin
    // as close together as possible.
    std::atomic<int> go{0};
    // Each status is written by one thread only and read after both joins, so neither needs a
    // lock.
    Status a, b;
    std::thread first([&] {
      go.fetch_add(1);
      while (go.load() < 2) {
      }
      a = take_edit_lock(folder.root(), folder.id, edit_lock("A", kTen + seconds(600)), clock);
    });
    std::thread second([&] {
      go.fetch_add(1);
      while (go.load() < 2) {
      }
      b = take_edit_lock(folder.root(), folder.id, edit_lock("B", kTen + seconds(600)), clock);
    });
    first.join();
    second.join();
    // Fails if both win and also if both are refused.
    ASSERT_NE(a.ok(), b.ok()) << "round " << round;
    const std::string winner = a.ok() ? "A" : "B";
    // The file must name the machine that was told it won. The loser has to get the "locked"
    // answer, not "temporarily unavailable", so it must never find the winner's file half written.
    EXPECT_EQ(read_lock_as_written(folder.root(), folder.id)->machine_id, winner);
    EXPECT_EQ((a.ok() ? b : a).error(), "Project is locked by another user.");
  }
}

// Only the guide's own lock file is looked at: a copy that a sync client
// made of it is never a lock, readable or not.
TEST(LockFileUnreadable, LooksAtTheOwnFileOnly) {
  Folder folder;
  // No file at all does not count as unreadable.
  EXPECT_FALSE(lock_file_unreadable(folder.root(), folder.id));
  // Expired at kTen but well formed: readability has nothing to do with expiry. The two garbage
  // files beside it must not change the answer.
  folder.put(edit_lock(kOther, kTen));
  write_file(locks_dir(folder.root()) / "unrelated.lock", "garbage");
  write_file(locks_dir(folder.root()) / (folder.id + " (1).lock"), "garbage");
  EXPECT_FALSE(lock_file_unreadable(folder.root(), folder.id));
  EXPECT_FALSE(lock_file_unreadable(folder.root(), ""));
  write_file(folder.own(), "garbage");
  EXPECT_TRUE(lock_file_unreadable(folder.root(), folder.id));
  // Larger than any lock: unreadable, and not read whole.
  write_file(folder.own(), std::string(kMaxLockFileBytes + 1, ' '));
  EXPECT_TRUE(lock_file_unreadable(folder.root(), folder.id));
  // A file over the size limit reads as no lock, just like one that cannot be parsed, so callers
  // need lock_file_unreadable to tell it from a missing file.
  EXPECT_EQ(read_lock_as_written(folder.root(), folder.id), std::nullopt);
}

// A sync client's copy of a lock file ("<id> (1).lock") is an old state of
// that file: only the guide's own file holds a lock.
TEST(CurrentEditLock, ACopyOfALockFileIsNeverALock) {
  const Timestamp later = kTen + seconds(60);
  struct Case {
    std::string name;
    std::optional<ProjectLock> own;
    // What current_edit_lock returns: only another machine's plain lock in force. My own lock
    // gives nothing, and neither does a releasing one.
    std::optional<ProjectLock> answered;
    bool takeable;  // releasing locks wait for their version, as ever
  };
  // The releasing case shows why both calls are checked: current_edit_lock finds no editor, yet
  // the guide cannot be taken, because version 3 has not arrived here.
  const std::vector<Case> cases = {
      {"own file missing", std::nullopt, std::nullopt, true},
      {"own file expired", edit_lock(kMe, kTen), std::nullopt, true},
      {"own file releasing", release_lock(kOther, later, 3), std::nullopt, false},
      {"own file is my lock in force", edit_lock(kMe, later), std::nullopt, true},
      {"own file is another machine's lock in force", edit_lock("machine-c", later), edit_lock("machine-c", later),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder;
    if (c.own) folder.put(*c.own);
    // The copies hold another machine's lock in force, the kind that would block if it were
    // counted, so every case would go wrong if a copy were read.
    const ProjectLock copy = edit_lock(kOther, later);
    folder.put(locks_dir(folder.root()) / (folder.id + " (1).lock"), copy);
    folder.put(locks_dir(folder.root()) / (folder.id + " (Dirk's conflicted copy 2026-12-17).lock"), copy);
    EXPECT_EQ(current_edit_lock(folder.root(), folder.id, kMe, kTen), c.answered);
    ManualClock clock(kTen);
    EXPECT_EQ(can_take_edit_lock(folder.root(), folder.id, kMe, clock), c.takeable);
  }
}

TEST(DeleteLockFiles, CopiesGoOnlyWithTheOwnFile) {
  Folder folder;
  const fs::path copy = locks_dir(folder.root()) / (folder.id + " (1).lock");
  folder.put(copy, edit_lock(kMe, kTen));
  // With the own file missing nothing is deleted, not even a copy that holds my lock. The steps of
  // this test build on each other, so their order matters.
  delete_lock_files(folder.root(), folder.id);
  EXPECT_TRUE(fs::exists(copy));
  folder.put(edit_lock(kOther, kTen));
  release_own_edit_lock(folder.root(), folder.id, kMe);  // not mine: stays
  EXPECT_TRUE(fs::exists(folder.own()));
  // The holder is checked file by file here, unlike in delete_lock_files, which goes by whether
  // the own file exists.
  remove_own_lock_files(folder.root(), folder.id, kMe);  // my copy goes, the other's file stays
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_TRUE(fs::exists(folder.own()));
  folder.put(copy, edit_lock(kOther, kTen));
  // Now the own file is there, so it goes together with its copy, although another machine holds
  // both.
  delete_lock_files(folder.root(), folder.id);
  EXPECT_TRUE(tree(locks_dir(folder.root())).empty());
}

TEST(ClearFinishedReleaseLock, ByVersionExpiryAndHolder) {
  const Timestamp later = kTen + seconds(60);
  struct Case {
    std::string name;
    ProjectLock lock;
    std::optional<int32_t> known;
    bool cleared;
  };
  // Another machine's release lock goes once the known version has reached its own (7 or 8 for
  // version 7, but not 6), once it expires, or at once if it names no version. My own stays until
  // it expires, even with 9 known. A plain edit lock stays even when expired, since the next taker
  // replaces it.
  const std::vector<Case> cases = {
      {"other, version 7, known 6", release_lock(kOther, later, 7), 6, false},
      {"other, version 7, nothing known", release_lock(kOther, later, 7), std::nullopt, false},
      {"other, version 7, known 7", release_lock(kOther, later, 7), 7, true},
      {"other, version 7, known 8", release_lock(kOther, later, 7), 8, true},
      {"other, no version", release_lock(kOther, later, std::nullopt), std::nullopt, true},
      {"other, expired", release_lock(kOther, kTen, 7), 1, true},
      {"mine, version arrived but not expired", release_lock(kMe, later, 7), 9, false},
      {"mine, expired", release_lock(kMe, kTen, 7), 1, true},
      {"an edit lock is never cleared", edit_lock(kOther, kTen), 9, false},
  };
  ManualClock clock(kTen);
  for (const Case& c : cases) {
    Folder folder;
    folder.put(c.lock);
    // The return value and the disk have to agree: true means that the file is gone, false that it
    // is still there.
    EXPECT_EQ(clear_finished_release_lock(folder.root(), folder.id, c.known, kMe, clock), c.cleared) << c.name;
    EXPECT_EQ(fs::exists(folder.own()), !c.cleared) << c.name;
  }
}

TEST(ListLockFiles, OwnFileWinsAndOnlyUuidStemsCount) {
  Folder folder;
  const ProjectLock own = edit_lock("own", kTen);
  const ProjectLock copy = edit_lock("copy", kTen);
  // Copies listed before and after the own file, whatever the file system's order.
  folder.put(locks_dir(folder.root()) / (folder.id + " (1).lock"), copy);
  folder.put(own);
  folder.put(locks_dir(folder.root()) / (folder.id + " (2).lock"), copy);
  const std::string other = new_uuid_v4();
  // Only the start of the name has to be a UUID: "abcd" follows it directly, and the file still
  // counts for `other`, which has no own file to win over it.
  folder.put(locks_dir(folder.root()) / (other + "abcd.lock"), copy);
  // None of these four names starts with a UUID, so they give no entry, although their contents
  // are valid locks.
  folder.put(locks_dir(folder.root()) / "notes.lock", copy);
  folder.put(locks_dir(folder.root()) / "4.lock", copy);
  folder.put(locks_dir(folder.root()) / "a copy (1).lock", copy);
  folder.put(locks_dir(folder.root()) / "..%2f..%2fx.lock", copy);
  const auto locks = list_lock_files(folder.root());
  // Seven files give two entries: three fold into folder.id, one belongs to `other`, and the rest
  // are dropped.
  EXPECT_EQ(locks.size(), 2u);
  EXPECT_EQ(locks.at(folder.id), own);
  EXPECT_EQ(locks.at(other), copy);
}

TEST(SweepReleaseLocks, ClearsWhatIsFinishedAndLeavesEditLocks) {
  test::TempDir dir;
  auto pool = db::open_library_cache_pool(dir / "cache.db").value();
  const fs::path team = dir / "team";
  ManualClock clock(kTen);
  const std::string arrived = new_uuid_v4(), pending = new_uuid_v4(), editing = new_uuid_v4();
  // Only `arrived` gets a guide folder, at version 4, the version its release lock names.
  // `pending` has the same lock but no guide, so its version is still awaited.
  put_guide_folder(team / "projects" / arrived, guide(arrived, 4));
  write_file(lock_file_path(team, arrived), serialize_lock(release_lock(kOther, kTen + seconds(60), 4)));
  write_file(lock_file_path(team, pending), serialize_lock(release_lock(kOther, kTen + seconds(60), 4)));
  write_file(lock_file_path(team, editing), serialize_lock(edit_lock(kOther, kTen)));
  // Checked before the sweep, so that a failure further down points at the sweep and not at the
  // lookup of versions. The new cache has been given no guide, so the 4 comes from the team
  // folder.
  EXPECT_EQ(latest_collaboration_version(team, pool, arrived), 4);
  EXPECT_EQ(latest_collaboration_version(team, pool, pending), std::nullopt);
  sweep_release_locks(team, pool, kMe, clock);
  EXPECT_FALSE(fs::exists(lock_file_path(team, arrived)));
  EXPECT_TRUE(fs::exists(lock_file_path(team, pending)));
  // This lock expired at kTen, and the sweep still leaves it, because it is not a release lock.
  EXPECT_TRUE(fs::exists(lock_file_path(team, editing)));
}

// Links planted in a shared folder: the lock is written into the locks
// folder and never through a link, and a linked locks folder is refused.
TEST(LockFiles, LinksInTheTeamFolderNeverLeadOutside) {
  test::TempDir dir;
  const fs::path team = dir / "team";
  const fs::path outside = dir / "outside";
  write_file(outside / "victim.txt", "precious");
  const std::string id = new_uuid_v4();
  fs::create_directories(team / "locks");
  // In the first team folder the lock file itself is a link; in the second, the whole locks folder
  // is one. The first can be replaced, the second has to be refused.
  fs::create_symlink(outside / "victim.txt", lock_file_path(team, id));
  const fs::path team2 = dir / "team2";
  fs::create_directories(team2);
  fs::create_directory_symlink(outside, team2 / "locks");
  // The checks inside report by returning text, the first failure or an empty string, and the test
  // compares that answer once the call is over.
  const std::string answer = test::run_unprivileged({dir.path()}, [&]() -> std::string {
    ManualClock clock(kTen);
    const ProjectLock mine = edit_lock(kMe, kTen + seconds(600));
    // The link reads as no lock (a link is not a lock file); the lock replaces it.
    if (auto taken = take_edit_lock(team, id, mine, clock); !taken.ok()) return "take: " + taken.error();
    // Reading the lock back is not enough: a write through the link would read back as well, so
    // the link itself must be gone.
    if (fs::is_symlink(lock_file_path(team, id))) return "the link is still there";
    if (read_lock_as_written(team, id) != mine) return "the lock does not read back";
    if (take_edit_lock(team2, id, mine, clock).ok()) return "a linked locks folder was written";
    if (write_edit_lock(team2, id, mine).ok()) return "a linked locks folder was written (release)";
    return "";
  });
  EXPECT_EQ(answer, "");
  EXPECT_EQ(read_file(outside / "victim.txt"), "precious");
  // The listing catches what the content check cannot: a new lock or temporary file created beside
  // the victim through the linked folder.
  EXPECT_EQ(tree(outside), (std::vector<std::string>{"victim.txt"}));
}

}  // namespace
}  // namespace tesmora::collaboration_test
