// The storage walk, entry names and the archive file written beside its
// destination.

#include "backup/archive_writer.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>

#include "platform/testing/manual_clock.h"
#include "support/temp_dir.h"
#include "util/atomic_file.h"
#include "util/folder_claim.h"

namespace tesmora::backup {
namespace {

namespace fs = std::filesystem;

// Creates the parent folders, so tests can name deep paths directly. The stream is a temporary
// that closes at the end of its statement, so the bytes can be read back on the next line.
void write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string.
std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Keeps the order of the list, so that comparisons also check the sorting.
std::vector<std::string> names(const FileList& list) {
  std::vector<std::string> out;
  for (const auto& f : list) out.push_back(f.relative);
  return out;
}

// Files ending in -wal, -shm or -journal are left out whatever their case and also below the root,
// as "projects/g/notes-WAL" shows. The database is skipped only at the root;
// "projects/g/tesmora.db" stays. In byte order "Zeta.txt" comes before "branding", since capitals
// sort before small letters.
TEST(StorageWalk, ListsWhatABackupHoldsInByteOrder) {
  test::TempDir dir;
  const fs::path root = dir / "storage";
  for (const char* name : {"tesmora.db", "tesmora.db-wal", "TESMORA.DB-SHM", "tesmora.db-journal",
                           "projects/g/images/a.png", "projects/g/notes-WAL", "projects/g/tesmora.db",
                           "branding/logo.png", "Zeta.txt", "branding/export_preset_templates/t.png"}) {
    write(root / name, name);
  }
  write(dir / "elsewhere" / "linked.png", "linked");
  // The walk follows a link to a folder and lists its files under the link's own path, here
  // "projects/h/linked.png".
  fs::create_symlink(dir / "elsewhere", root / "projects" / "h");
  // The list already holds the snapshot under the database's name. The walk has to keep that entry
  // and not add the live database beside it; after sorting it comes last and still points to the
  // snapshot.
  FileList list{{"tesmora.db", dir / "snapshot.db"}};
  ASSERT_TRUE(collect_storage_files(list, root));
  EXPECT_EQ(names(list), (std::vector<std::string>{"Zeta.txt", "branding/export_preset_templates/t.png",
                                                   "branding/logo.png", "projects/g/images/a.png",
                                                   "projects/g/tesmora.db", "projects/h/linked.png", "tesmora.db"}));
  EXPECT_EQ(list.back().path, dir / "snapshot.db");

  // A link whose target is missing fails the walk, unlike a file that vanishes while the walk
  // runs.
  fs::create_symlink(dir / "gone", root / "broken");
  FileList broken;
  auto failed = collect_storage_files(broken, root);
  ASSERT_FALSE(failed);
  // rfind with position 0 tests only the start of the text; the rest is the system's own message.
  EXPECT_EQ(failed.error().rfind("Backup walk failed under " + root.string() + ": ", 0), 0u) << failed.error();

  // A root that does not exist gives an empty list, not an error.
  FileList none;
  EXPECT_TRUE(collect_storage_files(none, dir / "missing"));
  EXPECT_TRUE(none.empty());
}

// A library in use: guides' folders and files come and go, atomic writes
// leave temporary files for a moment. The walk never fails on what went
// away meanwhile and never lists a file that only lives for a write.
TEST(StorageWalk, WhatComesAndGoesWhileTheWalkRunsIsLeftOutNotFatal) {
  test::TempDir dir;
  const fs::path root = dir / "storage";
  write(root / "projects" / "g" / "project.json", "{}");
  // A dot, the target's name, a UUID and ".tmp" mark a temporary file of an atomic write. The next
  // file has no UUID in that place, so it is listed like other files.
  write(root / "projects" / "g" / ".project.json.0f8fad5b-d9cb-469f-a165-70867728950e.tmp", "half");
  write(root / "projects" / "g" / ".project.json.not-a-uuid.tmp", "kept: no name of ours");
  std::atomic<bool> stop{false};
  std::thread churn([&] {
    for (int i = 0; !stop.load(); ++i) {
      // Seven names are used in turn, so the walks keep meeting the same folders as they appear
      // and vanish.
      const fs::path guide = root / "projects" / ("churn-" + std::to_string(i % 7));
      std::error_code ec;
      write(guide / "images" / "a.png", "a");
      write(guide / ".a.png.9b2c4d1e-5f6a-4b7c-8d9e-0a1b2c3d4e5f.tmp", "b");
      write(root / "tesmora.db-journal", "j");
      fs::remove_all(guide, ec);
      fs::remove(root / "tesmora.db-journal", ec);
    }
  });
  // Failures are counted, not asserted, while the thread runs. An ASSERT would return from the
  // test with the thread still joinable, and its destructor would then end the process.
  int failures = 0;
  std::string first_failure;
  for (int round = 0; round < 50; ++round) {
    FileList list;
    auto walked = collect_storage_files(list, root);
    if (!walked) {
      if (!failures++) first_failure = walked.error();
      continue;
    }
    for (const auto& f : list) {
      EXPECT_FALSE(is_temporary_beside_name(fs::path(f.relative).filename().string())) << f.relative;
      EXPECT_FALSE(f.relative.ends_with("-journal")) << f.relative;
    }
  }
  stop = true;
  churn.join();
  EXPECT_EQ(failures, 0) << first_failure;
  // Each round of the thread removes what it wrote, so after the join only the two lasting files
  // are left to list.
  FileList list;
  ASSERT_TRUE(collect_storage_files(list, root));
  EXPECT_EQ(names(list),
            (std::vector<std::string>{"projects/g/.project.json.not-a-uuid.tmp", "projects/g/project.json"}));
}

// The third argument names the destination. The old archive, the temporary file named after it and
// the zip library's further suffix are left out, while "other.zip" stays; otherwise a backup kept
// inside the storage folder would take in the one before it.
TEST(StorageWalk, LeavesOutTheArchiveBeingWrittenInsideTheTree) {
  test::TempDir dir;
  const fs::path root = dir / "storage";
  write(root / "backups" / "b.zip", "the previous backup");
  write(root / "backups" / ".b.zip.1234.tmp", "its temporary file");
  write(root / "backups" / ".b.zip.1234.tmp.Xyz123", "the zip library's own");
  write(root / "backups" / "other.zip", "kept");
  FileList list;
  ASSERT_TRUE(collect_storage_files(list, root, root / "backups" / "b.zip"));
  EXPECT_EQ(names(list), (std::vector<std::string>{"backups/other.zip"}));
}

TEST(ArchiveWriter, AFileThatChangedAfterHashingFailsAndKeepsThePreviousArchive) {
  test::TempDir dir;
  write(dir / "a.txt", "new bytes");
  write(dir / "out" / "b.zip", "the previous archive");
  auto writer = ArchiveWriter::create(dir / "out" / "b.zip");
  ASSERT_TRUE(writer) << writer.error();
  ASSERT_TRUE((*writer)->add_bytes("tesmora_backup_manifest.json", "{}"));
  // The last argument is the hash taken earlier, and it does not match the file's bytes. Adding
  // still succeeds: the mismatch comes out in commit(), so success before that says nothing about
  // the archive.
  ASSERT_TRUE((*writer)->add_file("storage/a.txt", dir / "a.txt", std::string(64, '0')));
  auto committed = (*writer)->commit();
  ASSERT_FALSE(committed);
  EXPECT_EQ(committed.error(), "File changed during backup: " + (dir / "a.txt").string());
  // Destroying the writer removes its work files, so the folder is counted only after this.
  writer->reset();
  EXPECT_EQ(read(dir / "out" / "b.zip"), "the previous archive");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 1) << "no temporary file";
}

// A disk that fills while the archive is written: the refusal names the
// folder and the cause, and nothing of the archive stays there. Needs a
// small file system of its own, which only root may mount.
TEST(ArchiveWriter, AFullDiskIsNamedAndLeavesNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  test::TempDir dir;
  const fs::path small = dir / "small";
  fs::create_directories(small);
  ASSERT_EQ(::mount("tmpfs", small.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k"), 0) << std::strerror(errno);
  // Unmounts even when an ASSERT returns early. It is declared after the TempDir and so runs
  // before that folder is removed, and MNT_DETACH lets it succeed while files are still open.
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{small};
  // One MiB of xorshift noise hardly shrinks when deflated, so it cannot fit in 256 KiB; a run of
  // zeros would. The fixed seed gives the same bytes on each run.
  std::string noise(1 << 20, '\0');
  uint32_t x = 2463534242u;
  for (char& c : noise) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<char>(x);
  }
  auto writer = ArchiveWriter::create(small / "b.zip");
  ASSERT_TRUE(writer) << writer.error();
  ASSERT_TRUE((*writer)->add_bytes("storage/noise.bin", noise));
  auto committed = (*writer)->commit();
  ASSERT_FALSE(committed);
  EXPECT_EQ(committed.error(), "Cannot write the archive in " + small.string() + ": Not enough free disk space");
  writer->reset();
  EXPECT_TRUE(fs::is_empty(small));
}

TEST(ArchiveWriter, AnArchiveUnderTheLongestValidNameIsWritten) {
  test::TempDir dir;
  write(dir / "a.txt", "bytes");
  // The limit counts bytes, not characters. The loop stops at 83 characters of three bytes, which
  // is 249; two "x" and ".zip" bring it to 255. A temporary name made by adding to this one would
  // be too long for the file system.
  std::string name;
  while (name.size() + 3 + 4 <= 255) name += "\xE5\xA4\x87";  // 备
  name += std::string(255 - 4 - name.size(), 'x') + ".zip";
  ASSERT_EQ(name.size(), 255u);
  ArchiveRequest request{dir / "a.txt", {{"projects/g/x.txt", dir / "a.txt"}}, dir / "out" / name, "1.0.0"};
  auto written = write_archive_zip(request, platform::testing::ManualClock());
  ASSERT_TRUE(written) << written.error();
  EXPECT_TRUE(fs::is_regular_file(dir / "out" / name));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 1) << "no temporary file";
}

// A run killed while it writes an archive leaves its work folder, which the
// next start removes; the folder of a writer still at work stays.
TEST(ArchiveWriter, AKilledWritersFolderIsRemovedAndALiveOneKept) {
  test::TempDir dir;
  const fs::path out = dir / "out";
  fs::create_directories(out);
  // The child leaves through _exit, so neither the writer's destructor nor the rest of the test
  // program runs in it. Exit code 3 means that it never got as far as leaving a folder behind.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto writer = ArchiveWriter::create(out / "killed.zip");
    if (!writer.ok() || !writer.value()->add_bytes("a.txt", "bytes")) ::_exit(3);
    ::_exit(0);  // as a kill ends it: nothing is cleaned up
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  auto live = ArchiveWriter::create(out / "live.zip");
  ASSERT_TRUE(live.ok()) << live.error();
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(out)) names.push_back(entry.path().filename().string());
  // One folder from the dead child and one from the live writer; neither archive stands under its
  // own name before a commit.
  ASSERT_EQ(names.size(), 2u);
  for (const auto& name : names) EXPECT_TRUE(is_archive_work_folder_name(name)) << name;

  EXPECT_EQ(remove_abandoned_folders(out, is_archive_work_folder_name), 1u);
  // The live writer can still add and commit, which shows that the removal left its folder alone.
  ASSERT_TRUE(live.value()->add_bytes("b.txt", "bytes"));
  ASSERT_TRUE(live.value()->commit());
  names.clear();
  for (const auto& entry : fs::directory_iterator(out)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"live.zip"});
}

TEST(ArchiveWriter, EntriesAreDeflatedDated1980AndRegularFiles644) {
  test::TempDir dir;
  write(dir / "a.txt", std::string(1000, 'a'));
  ArchiveRequest request{dir / "a.txt", {{"projects\\g\\x.txt", dir / "a.txt"}}, dir / "new" / "p.zip", "1.0.0"};
  ASSERT_TRUE(write_archive_zip(request, platform::testing::ManualClock()));
  int code = 0;
  zip_t* z = zip_open((dir / "new" / "p.zip").c_str(), ZIP_RDONLY, &code);
  ASSERT_NE(z, nullptr);
  // The manifest and the database come first, then the one listed file. Its backslashes have
  // become slashes in the entry name.
  ASSERT_EQ(zip_get_num_entries(z, 0), 3);
  const char* expected[] = {"tesmora_backup_manifest.json", "storage/tesmora.db", "storage/projects/g/x.txt"};
  for (zip_uint64_t i = 0; i < 3; ++i) {
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(z, i, 0, &st), 0);
    EXPECT_STREQ(st.name, expected[i]);
    EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);
    zip_uint8_t os = 0;
    zip_uint32_t attributes = 0;
    ASSERT_EQ(zip_file_get_external_attributes(z, i, 0, &os, &attributes), 0);
    EXPECT_EQ(os, ZIP_OPSYS_UNIX);
    // The upper 16 bits hold the Unix mode: a regular file with permissions 644.
    EXPECT_EQ(attributes >> 16, 0100644u);
    std::tm t{};
    const time_t mtime = st.mtime;
    // Zip entries carry a local time without a zone, so the date is read back as local time as
    // well.
    localtime_r(&mtime, &t);
    EXPECT_EQ(t.tm_year + 1900, 1980);
    EXPECT_EQ(t.tm_mon, 0);
    EXPECT_EQ(t.tm_mday, 1);
  }
  // Closes the archive without writing anything to it.
  zip_discard(z);
  // The destination "/" has no file name, so it is refused.
  EXPECT_EQ(write_archive_zip({dir / "a.txt", {}, "/", "1.0.0"}, platform::testing::ManualClock()).error(),
            "Invalid ZIP path.");
}

// "NONE" stands for no image, also in small letters or as the last part of a path. Other paths
// keep only their file name under the new project's folder: "C:\Users\x\shot.png" with id "c"
// gives "projects/c/images/shot.png". An empty path or one ending in ".." has no usable name and
// gets "image.png".
TEST(ArchiveNames, RemappedImagePaths) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"NONE", "NONE"},
      {"none", "NONE"},
      {"projects/a/images/NONE", "NONE"},
      {"projects/a/images/b.png", "projects/c/images/b.png"},
      {"", "projects/c/images/image.png"},
      {"C:\\Users\\x\\shot.png", "projects/c/images/shot.png"},
      {"projects/a/..", "projects/c/images/image.png"},
  };
  for (const auto& [old_path, remapped] : rows) EXPECT_EQ(remap_step_image_path(old_path, "c"), remapped) << old_path;
  // This function only puts "storage/" in front and keeps backslashes; the change to slashes seen
  // in the written archive happens elsewhere.
  EXPECT_EQ(storage_entry_name("a\\b"), "storage/a\\b");
}

}  // namespace
}  // namespace tesmora::backup
