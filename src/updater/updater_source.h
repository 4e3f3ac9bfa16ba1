#pragma once

// Where updates come from and whose signature they need: the maker's
// manifest and key built into the program, or those named by the file
// share/tesmora/updater.json of the installation the program runs from,
// which only the installation's owner can write. Never the library's data:
// the settings, an archive restored over them or the page decide nothing of
// what code runs.
//
//   {"endpoint": "https://updates.example.com/latest.json",
//    "publicKey": "<the key line of `minisign -G`, or the .pub file in Base64>"}
//
// Either key may be left out; the built-in value stands for it.

#include <filesystem>
#include <string>

#include "util/result.h"

namespace tesmora::updater {

struct UpdaterSource {
  std::string endpoint;
  std::string public_key;
};

// The file's place beside the program at `executable`.
std::filesystem::path updater_source_file(const std::filesystem::path& executable);

// The source for the program at `executable`. A file that others than its
// owner may write, or that is no regular file, is refused: "The updater's
// file <path> may be changed by other users, so no update is checked." /
// "The updater's file <path> cannot be read: <why>".
Result<UpdaterSource> read_updater_source(const std::filesystem::path& executable);

}  // namespace tesmora::updater
