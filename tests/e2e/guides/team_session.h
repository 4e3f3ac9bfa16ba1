#pragma once

// A driver joined to a team folder as a teammate is, with the online probes
// pointed at a local server that always answers.

#include <filesystem>
#include <string>

#include "e2e/guides/cmd_session.h"
#include "support/loopback_http_server.h"

namespace tesmora::e2e {

// The probes' answer: online.
test::HttpResponse no_content(const test::HttpRequest&);

// Points the driver's online probes at `probe`.
void point_probes(CmdSession& s, const test::LoopbackHttpServer& probe);

// Points the probes at the server, names the user and connects the team
// folder: the library id, once its start has been announced.
std::string join_team(CmdSession& s, const test::LoopbackHttpServer& probe, const std::filesystem::path& team,
                      const std::string& name);

}  // namespace tesmora::e2e
