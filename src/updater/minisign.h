#pragma once

// Detached signatures in the minisign format (Ed25519), checked with
// libsodium. The public key is the Base64 text of a minisign public-key file
// (a comment line and the key line), or that key line alone; the signature is the text of a
// ".minisig" file, or its Base64 form as release manifests carry it. Both the
// pre-hashed ("ED", BLAKE2b-512 of the file) and the legacy ("Ed", the file
// itself) signatures are read, and the trusted comment's signature is
// checked too.

#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.h"

namespace tesmora::updater {

// Errors: "The update signature is missing.", "The update signature cannot be
// read.", "The updater's public key cannot be read.", "The update package is
// signed with another key.", "The update package does not match its
// signature." (the file was changed, or the signature forged).
Status verify_minisign(const std::filesystem::path& file, std::string_view signature, std::string_view public_key);
// Whether the key reads, before anything is downloaded: "The updater's
// public key cannot be read." when not.
Status check_public_key(std::string_view public_key);

}  // namespace tesmora::updater
