/*
 * Joins a session to a team folder through driver commands: probe addresses first, then the
 * display name, then the library, ending with a wait for the registry event.
 */
#include "e2e/guides/team_session.h"

namespace tesmora::e2e {

namespace {
constexpr const char* kRegistryUpdated = "collaboration_registry_updated";
}  // namespace

// The request is ignored, so every path gets the same empty 204.
test::HttpResponse no_content(const test::HttpRequest&) { return {204, "No Content", {}, ""}; }

void point_probes(CmdSession& s, const test::LoopbackHttpServer& probe) {
  s.ok("set_setting", {{"key", "connectivity_check_url"}, {"value", probe.url("/check")}});
  s.ok("set_setting", {{"key", "connectivity_trace_url"}, {"value", probe.url("/trace")}});
}

std::string join_team(CmdSession& s, const test::LoopbackHttpServer& probe, const std::filesystem::path& team,
                      const std::string& name) {
  point_probes(s, probe);
  s.ok("set_collaboration_display_name", {{"name", name}});
  // Counted first: the start's event may come before the answer.
  const std::size_t before = s.events(kRegistryUpdated).size();
  const std::string id = s.ok("add_collaboration_library", {{"name", "Team"}, {"path", team.string()}})["id"];
  // Earlier joins in the same session leave events behind: with 2 counted before, this waits for
  // the third.
  s.wait_for_nth_event(kRegistryUpdated, before + 1);
  return id;
}

}  // namespace tesmora::e2e
