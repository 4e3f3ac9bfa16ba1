// An update of a 64 MiB installation: the signature check of its package,
// and the install (unpack beside the installation, swap, old files removed),
// beside `tar -xzf` of the same package as the reference for the file work.

#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <sodium.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "updater/minisign.h"
#include "updater/package_install.h"
#include "util/base64.h"
#include "util/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace tesmora;

// Installed size of the program, 67,108,864 bytes, and the byte count behind the throughput of the
// install and tar runs.
constexpr std::size_t kProgramBytes = 64u << 20;

struct Release {
  // Must stay the first member: members are initialised in declaration order, and the package and
  // installation paths are built from this folder.
  TempFolder dir = TempFolder::create("tesmora-update-bench-").value();
  fs::path package = dir.path() / "package.tar.gz";
  std::string signature;
  std::string public_key;
  fs::path installation = dir.path() / "opt" / "tesmora";

  Release() {
    // Half random, half runs of zeros: about as compressible as a program.
    std::string program(kProgramBytes, '\0');
    // A fixed seed gives the same program bytes on each run, so timings can be compared. The key
    // pair and key id from sign() still differ between runs.
    std::mt19937_64 random(7);
    // Walks 8192-byte blocks and fills the even ones: bytes 0 to 8191 become random, 8192 to 16383
    // stay zero, and so on, which makes 4096 random blocks out of 8192.
    for (std::size_t i = 0; i < program.size(); i += 8192) {
      if ((i / 8192) % 2 == 0) {
        for (std::size_t j = i; j < i + 8192 && j < program.size(); ++j) program[j] = static_cast<char>(random());
      }
    }
    archive* a = archive_write_new();
    // Filter and format have to be chosen before the archive is opened, since opening sets up the
    // write chain.
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
    archive_write_open_filename(a, package.c_str());
    for (const auto& [name, content] :
         {std::pair<std::string, std::string>{"bin/tesmora", program}, {"share/tesmora/installation", "Tesmora\n"}}) {
      archive_entry* entry = archive_entry_new();
      archive_entry_set_pathname(entry, name.c_str());
      archive_entry_set_filetype(entry, AE_IFREG);
      archive_entry_set_perm(entry, 0755);
      // A tar header stands before its data and states the length, so the size must be set before
      // the header is written.
      archive_entry_set_size(entry, static_cast<la_int64_t>(content.size()));
      archive_write_header(a, entry);
      archive_write_data(a, content.data(), content.size());
      archive_entry_free(entry);
    }
    // Closing writes the end of the archive and flushes the gzip stream. sign() reads the file
    // back from disk, so it must come after this.
    archive_write_close(a);
    archive_write_free(a);
    sign();
    // An older installation with the same two paths as the package, so that the install has files
    // to replace.
    fs::create_directories(installation / "bin");
    fs::create_directories(installation / "share" / "tesmora");
    std::ofstream(installation / "bin" / "tesmora") << "old";
    std::ofstream(installation / "share" / "tesmora" / "installation") << "Tesmora\n";
  }

  // A pre-hashed minisign signature, as `minisign -S` writes it.
  void sign() {
    if (sodium_init() < 0) std::abort();
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES], id[8];
    crypto_sign_keypair(pk, sk);
    randombytes_buf(id, sizeof id);
    std::ifstream in(package, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    unsigned char hash[crypto_generichash_BYTES_MAX];
    // The signature covers this 64-byte BLAKE2b hash instead of the file itself. The "ED" mark
    // below says so; the key keeps "Ed" in both modes.
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr,
                       0);
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, hash, sizeof hash, sk);
    const std::string trusted = "timestamp:0\tfile:package.tar.gz\thashed";
    // The second signature covers the first one's 64 bytes followed by the trusted comment, which
    // ties that comment to this package.
    std::string global_message(reinterpret_cast<char*>(sig), sizeof sig);
    global_message += trusted;
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(global_message.data()),
                         global_message.size(), sk);
    const std::string raw_id(reinterpret_cast<char*>(id), sizeof id);
    // The first encoded line holds 2 + 8 + 64 = 74 raw bytes: mark, key id, signature. The id must
    // equal the one in the public key.
    signature = "untrusted comment: bench\n" +
                base64_encode("ED" + raw_id + std::string(reinterpret_cast<char*>(sig), sizeof sig)) +
                "\ntrusted comment: " + trusted + "\n" +
                base64_encode(std::string(reinterpret_cast<char*>(global), sizeof global)) + "\n";
    // Encoded twice: the inner base64 is the key line, the outer one wraps the whole two-line key
    // file.
    public_key =
        base64_encode("untrusted comment: bench key\n" +
                      base64_encode("Ed" + raw_id + std::string(reinterpret_cast<char*>(pk), sizeof pk)) + "\n");
  }
};

// Built on the first call and shared by the benchmarks. They call it before their loops, so the
// setup is not timed.
Release& release() {
  static Release r;
  return r;
}

void BM_VerifySignature(benchmark::State& state) {
  auto& r = release();
  for (auto _ : state) {
    if (!updater::verify_minisign(r.package, r.signature, r.public_key).ok()) state.SkipWithError("not verified");
  }
  // Counts compressed bytes, because the check hashes the package as it lies on disk. The other
  // two benchmarks count unpacked bytes, so the rates do not compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(r.package)));
}
BENCHMARK(BM_VerifySignature)->Unit(benchmark::kMillisecond);

void BM_InstallPackage(benchmark::State& state) {
  auto& r = release();
  // Nothing resets the installation between iterations, so the small "old" program is met just
  // once; later iterations replace what the one before installed.
  for (auto _ : state) {
    auto installed = updater::install_package(r.package, updater::Installation{r.installation});
    if (!installed.ok()) state.SkipWithError(installed.error().c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kProgramBytes));
}
BENCHMARK(BM_InstallPackage)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: GNU tar unpacking the same package into a fresh folder.
void BM_TarExtract(benchmark::State& state) {
  auto& r = release();
  const fs::path into = r.dir.path() / "tar";
  for (auto _ : state) {
    // Emptying the target is kept out of the timing, so that tar's figure is for unpacking alone.
    state.PauseTiming();
    fs::remove_all(into);
    fs::create_directories(into);
    state.ResumeTiming();
    const std::string command = "tar -xzf '" + r.package.string() + "' -C '" + into.string() + "'";
    if (std::system(command.c_str()) != 0) state.SkipWithError("tar failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kProgramBytes));
}
// Real time is needed here: tar runs in a child process, whose work does not show in this
// process's CPU time.
BENCHMARK(BM_TarExtract)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
