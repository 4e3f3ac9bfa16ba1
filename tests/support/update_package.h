#pragma once

// Update packages and signatures made the way the maker makes them: a tar.gz
// of an installation folder, signed with the minisign tool.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tesmora::test {

struct PackageEntry {
  std::string name;
  std::string content;
  enum class Type { File, Folder, Symlink } type = Type::File;
  int mode = 0644;
};

// The entries of an installation with this program text.
std::vector<PackageEntry> installation_entries(const std::string& program_text);
void write_package(const std::filesystem::path& path, const std::vector<PackageEntry>& entries);
// A package of every file below `folder` (read as it is packed, quickly
// compressed), with the files named in `replaced` holding other contents.
void write_package_of_folder(const std::filesystem::path& path, const std::filesystem::path& folder,
                             const std::map<std::string, std::string>& replaced);
// Fills `root` with the entries (files and folders only).
void lay_out(const std::filesystem::path& root, const std::vector<PackageEntry>& entries);

// Every file below `root` with its bytes and mode, for comparing a tree
// before and after.
std::map<std::string, std::string> snapshot(const std::filesystem::path& root);

// A minisign key pair made by the minisign tool in `folder`.
struct SigningKey {
  std::filesystem::path secret;
  std::string public_key_base64;  // the public-key file, Base64, as the setting holds it
};
SigningKey make_signing_key(const std::filesystem::path& folder, const std::string& name);
// The .minisig text for `file`; legacy signs the file itself, not its hash.
std::string sign(const SigningKey& key, const std::filesystem::path& file, bool legacy = false);

}  // namespace tesmora::test
