#pragma once

// Runs a piece of a test in a child process as the unprivileged user
// "nobody" (when the test runs as root), so code under test that goes astray
// on hostile input cannot damage anything it was not given. The folders it
// works in are handed to that user first.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tesmora::test {

// Gives the folder and everything in it (links themselves, not what they
// name) to "nobody", when this process may.
void hand_over_to_nobody(const std::filesystem::path& root);

// What runs a program as "nobody": put before its path and arguments.
std::vector<std::string> as_nobody_prefix();

// A path of `program` that "nobody" may run: the program itself when every
// folder above it lets others through, else a copy made once per process in
// a temporary folder that does.
std::string program_nobody_can_run(const std::string& program);

// `body` answers "" when all went as expected, else what went wrong; the
// answer of the child (or how it ended) is returned.
std::string run_unprivileged(const std::vector<std::filesystem::path>& owned, const std::function<std::string()>& body);

}  // namespace tesmora::test
