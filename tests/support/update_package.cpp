/*
 * Builds gzip-compressed tar packages with libarchive, from a list of entries or from a folder on
 * disk, and signs files through the minisign program. The same entry list can be written as a
 * package or laid out as files, so a test can have an installed tree and an update of the same
 * shape. A snapshot reduces a tree to a map, so two states can be compared with ==. A signing key
 * must be made before anything is signed, since signing reads the secret key from its file.
 */
#include "support/update_package.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <fstream>
#include <stdexcept>

#include "util/base64.h"
#include "util/read_file.h"

namespace tesmora::test {

namespace fs = std::filesystem;

namespace {

void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

}  // namespace

// `program_text` goes into the program, the helper, the desktop entry and the PNG icon, so two
// different texts give trees that differ in those four files and agree in the rest.
std::vector<PackageEntry> installation_entries(const std::string& program_text) {
  return {
      {"bin/", "", PackageEntry::Type::Folder, 0755},
      {"bin/tesmora", program_text, PackageEntry::Type::File, 0755},
      {"bin/tesmora-atspi-helper", "helper of " + program_text, PackageEntry::Type::File, 0755},
      {"share/tesmora/installation", "Tesmora\n"},
      {"share/applications/com.tesmora.desktop.desktop", "[Desktop Entry]\nName=Tesmora " + program_text + "\n"},
      {"share/metainfo/com.tesmora.desktop.metainfo.xml", "<component/>\n"},
      {"share/icons/hicolor/48x48/apps/com.tesmora.desktop.png", "icon of " + program_text},
      {"share/icons/hicolor/scalable/apps/com.tesmora.desktop.svg", "<svg/>"},
  };
}

void write_package(const fs::path& path, const std::vector<PackageEntry>& entries) {
  archive* a = archive_write_new();
  archive_write_add_filter_gzip(a);
  archive_write_set_format_pax_restricted(a);
  if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK) throw std::runtime_error(archive_error_string(a));
  for (const auto& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    archive_entry_set_perm(entry, static_cast<mode_t>(e.mode));
    switch (e.type) {
      case PackageEntry::Type::File:
        archive_entry_set_filetype(entry, AE_IFREG);
        // A tar header carries the size ahead of the data, so it must be set before the header is
        // written.
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
        break;
      case PackageEntry::Type::Folder: archive_entry_set_filetype(entry, AE_IFDIR); break;
      case PackageEntry::Type::Symlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, e.content.c_str());
        break;
    }
    archive_write_header(a, entry);
    if (e.type == PackageEntry::Type::File) archive_write_data(a, e.content.data(), e.content.size());
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
}

void write_package_of_folder(const fs::path& path, const fs::path& folder,
                             const std::map<std::string, std::string>& replaced) {
  archive* a = archive_write_new();
  archive_write_add_filter_gzip(a);
  archive_write_set_filter_option(a, "gzip", "compression-level", "1");
  archive_write_set_format_pax_restricted(a);
  if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK) throw std::runtime_error(archive_error_string(a));
  std::vector<char> buffer(1 << 20);
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    // Folders get no entries of their own and are implied by the file names. The test follows
    // links, so a link to a regular file is packed as that file's content.
    if (!item.is_regular_file()) continue;
    const std::string name = fs::relative(item.path(), folder).string();
    // Keys of `replaced` must be paths relative to `folder`, such as "bin/tesmora". A key that
    // matches no file adds nothing.
    auto swap = replaced.find(name);
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    // The mask keeps the nine permission bits and drops setuid, setgid and sticky.
    archive_entry_set_perm(entry, static_cast<mode_t>(item.status().permissions()) & 0777);
    archive_entry_set_size(entry,
                           static_cast<la_int64_t>(swap != replaced.end() ? swap->second.size() : item.file_size()));
    archive_write_header(a, entry);
    if (swap != replaced.end()) {
      archive_write_data(a, swap->second.data(), swap->second.size());
    } else {
      std::ifstream in(item.path(), std::ios::binary);
      while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // With the 1 MiB buffer a 2.5 MiB file arrives as 1, 1 and 0.5 MiB. The last read puts the
        // stream in a failed state but still counts its bytes, so they are written before the loop
        // ends.
        if (in.gcount() > 0) archive_write_data(a, buffer.data(), static_cast<size_t>(in.gcount()));
      }
    }
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
}

void lay_out(const fs::path& root, const std::vector<PackageEntry>& entries) {
  for (const auto& e : entries) {
    const fs::path target = root / e.name;
    if (e.type == PackageEntry::Type::Folder) {
      fs::create_directories(target);
      continue;
    }
    // Parents are created here because the list need not name them; installation_entries, for one,
    // has no entry for "share/".
    fs::create_directories(target.parent_path());
    // The temporary stream closes at the end of this statement, so the mode is set on a finished
    // file. The explicit chmod also makes the mode independent of the umask.
    std::ofstream(target, std::ios::binary) << e.content;
    ::chmod(target.c_str(), static_cast<mode_t>(e.mode));
  }
}

std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const auto name = fs::relative(entry.path(), root).string();
    // The mode is printed in decimal: a file with mode 0755 and content "v1" becomes "493:v1".
    // Entries other than regular files record the mode alone.
    const auto mode = std::to_string(static_cast<int>(entry.symlink_status().permissions()));
    out[name] = entry.is_regular_file() ? mode + ":" + read_whole_file(entry.path()).value() : mode;
  }
  return out;
}

SigningKey make_signing_key(const fs::path& folder, const std::string& name) {
  SigningKey key;
  key.secret = folder / (name + ".key");
  const fs::path pub = folder / (name + ".pub");
  // -W makes a key without a password, so neither this command nor signing stops to ask for one.
  run("minisign -G -W -p '" + pub.string() + "' -s '" + key.secret.string() + "' > /dev/null");
  // Encodes the text of the whole .pub file, its comment line included, not just the key inside
  // it.
  key.public_key_base64 = base64_encode(read_whole_file(pub).value());
  return key;
}

std::string sign(const SigningKey& key, const fs::path& file, bool legacy) {
  const fs::path sig = file.string() + ".minisig";
  // Clears any earlier signature, so the text returned below comes from this run. A missing file
  // is no error here.
  fs::remove(sig);
  run("minisign -S " + std::string(legacy ? "-l " : "") + "-s '" + key.secret.string() + "' -m '" + file.string() +
      "' > /dev/null");
  return read_whole_file(sig).value();
}

}  // namespace tesmora::test
