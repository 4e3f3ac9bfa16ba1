/*
 * Decides whether shared guides can be edited now, from three inputs: the connectivity check, the
 * readiness of the team folder, and each guide's file version against the cached one. A list runs
 * the first two checks once, fetches the file states through a per-folder memo and passes each
 * guide to one pure decision function. The shared list then syncs guides that are behind and
 * builds the list once more if a sync worked. Folder checks run as background tasks that
 * concurrent callers share through a map under a mutex.
 */
#include "collaboration/availability.h"

#include <algorithm>
#include <cstdio>
#include <future>
#include <map>
#include <mutex>

#include "collaboration/connectivity.h"
#include "collaboration/folder_changes.h"
#include "collaboration/guide_rows.h"
#include "collaboration/library_cache.h"
#include "collaboration/project_file.h"
#include "db/queries/project_queries.h"

namespace tesmora::collaboration {
namespace {

namespace fs = std::filesystem;

// Bounds how long a caller waits, not how long the check itself may run.
constexpr auto kFolderDeadline = std::chrono::seconds(3);

// Guards the map below and is held just to look up, add or erase an entry, not while a folder is
// being checked, so a hung folder does not block callers asking about another.
std::mutex checks_mutex;
// Team folder -> the readiness check running for it.
std::map<std::string, std::shared_future<bool>> checks_in_flight;

}  // namespace

std::string_view availability_reason_name(AvailabilityReason reason) {
  switch (reason) {
    case AvailabilityReason::NetworkOffline: return "network_offline";
    case AvailabilityReason::LibraryOffline: return "library_offline";
    case AvailabilityReason::LibraryNotReady: return "library_not_ready";
    case AvailabilityReason::ContentMissing: return "content_missing";
    case AvailabilityReason::ContentNotSynced: return "content_not_synced";
    case AvailabilityReason::ContentOutdated: return "content_outdated";
    case AvailabilityReason::ContentDamaged: return "content_damaged";
  }
  // Reached only by a value that is none of the enumerators; without a default case the compiler
  // can warn when a new one is not handled.
  return "";
}

std::string_view availability_reason_message(AvailabilityReason reason) {
  switch (reason) {
    case AvailabilityReason::NetworkOffline:
      return "No internet connection. Shared guides cannot be edited offline to avoid conflicts when sync resumes.";
    case AvailabilityReason::LibraryOffline:
      return "The team folder is offline or unreachable. Wait until it syncs, then try again.";
    case AvailabilityReason::LibraryNotReady: return "The team library is still starting. Try again in a moment.";
    case AvailabilityReason::ContentMissing: return "This guide is not on the team folder yet.";
    case AvailabilityReason::ContentNotSynced:
      return "This guide has not finished downloading from the cloud. Make files available offline, then try again.";
    case AvailabilityReason::ContentOutdated:
      return "A newer version of this guide is still syncing from the cloud. Wait until sync finishes, then try again.";
    case AvailabilityReason::ContentDamaged:
      return "This guide's file in the team folder is damaged and cannot be read.";
  }
  return "";
}

std::string damaged_file_message(std::string_view file) {
  return "This guide's file in the team folder is damaged and cannot be read: " + std::string(file);
}

nlohmann::ordered_json guide_availability_to_json(const GuideAvailability& a) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["project_id"] = a.project_id;
  j["available"] = a.available;
  // Optional fields are left out of the object when unset, not written as null.
  if (a.reason) j["reason"] = availability_reason_name(*a.reason);
  if (a.cache_version) j["cache_version"] = *a.cache_version;
  if (a.disk_version) j["disk_version"] = *a.disk_version;
  if (!a.damaged_file.empty()) j["damaged_file"] = a.damaged_file;
  return j;
}

GuideAvailability guide_availability_from_state(bool network_offline, bool library_offline, const fs::path& team_folder,
                                                int32_t cached_version, std::string_view guide_id, Timestamp now) {
  return guide_availability_from_file(network_offline, library_offline, project_file_state(team_folder, guide_id, now),
                                      cached_version, guide_id);
}

GuideAvailability guide_availability_from_file(bool network_offline, bool library_offline,
                                               const ProjectFileStatus& file, int32_t cached_version,
                                               std::string_view guide_id) {
  // The cached version is reported with every outcome; the disk version stays empty unless the
  // file is present.
  GuideAvailability a{std::string(guide_id), false, std::nullopt, cached_version, std::nullopt};
  const bool present = file.state == ProjectFileState::Present;
  // Being offline outranks the state of the file, and the network outranks the folder when both
  // are down. A version already read from disk is still reported.
  if (network_offline || library_offline) {
    a.reason = network_offline ? AvailabilityReason::NetworkOffline : AvailabilityReason::LibraryOffline;
    if (present) a.disk_version = file.version;
    return a;
  }
  if (file.state == ProjectFileState::Missing) {
    a.reason = AvailabilityReason::ContentMissing;
  } else if (file.state == ProjectFileState::NotSynced) {
    a.reason = AvailabilityReason::ContentNotSynced;
  } else if (file.state == ProjectFileState::Damaged) {
    a.reason = AvailabilityReason::ContentDamaged;
    a.damaged_file = file.file;
  } else {
    a.disk_version = file.version;
    // With version 4 in the cache and 5 in the file the guide is outdated; with 5 and 5, or 6 in
    // the cache and 5 in the file, it is available.
    if (cached_version < file.version) {
      a.reason = AvailabilityReason::ContentOutdated;
    } else {
      a.available = true;
    }
  }
  return a;
}

bool team_folder_offline(core::App& app, const fs::path& team_folder) {
  std::shared_future<bool> ready;
  {
    std::lock_guard hold(checks_mutex);
    auto it = checks_in_flight.find(team_folder.string());
    if (it != checks_in_flight.end()) {
      ready = it->second;
    } else {
      // The task and this call share the promise, since the task may still run after the caller
      // has given up at the deadline.
      auto promise = std::make_shared<std::promise<bool>>();
      ready = promise->get_future().share();
      // The entry is added while the mutex is held. The task needs the same mutex to erase it, so
      // even a very fast check cannot erase before the entry exists.
      checks_in_flight.emplace(team_folder.string(), ready);
      app.runtime().spawn("team folder check", [promise, team_folder] {
        bool result = false;
        try {
          // An exception leaves the result false, so the folder counts as not ready, the entry is
          // still erased and the waiting callers get an answer.
          result = team_folder_ready(team_folder);
        } catch (...) {
        }
        {
          std::lock_guard done(checks_mutex);
          // Erased before the promise is set: a caller arriving from here on starts a new check,
          // while those already holding the future still receive this result.
          checks_in_flight.erase(team_folder.string());
        }
        promise->set_value(result);
      });
    }
  }
  // A hung check (a cloud drive that does not answer) is left to finish on
  // its own; this caller counts the folder as offline.
  if (ready.wait_for(kFolderDeadline) != std::future_status::ready) return true;
  return !ready.get();
}

std::shared_ptr<const ProjectFileStates> project_file_states(const fs::path& team_folder,
                                                             const std::vector<GuideVersion>& guides, Timestamp now) {
  // Asked of every guide at every poll of the page. A file still arriving
  // is looked at again at the next poll (it turns damaged by time alone).
  struct Read {
    ProjectFileStates states;
    bool arriving = false;  // a file of them still arriving
  };
  static FolderMemo<Read> memo;
  // The lambda's guide list is that of the call that fills the memo. Later calls may get a map
  // without a guide added since, which is why the list function handles missing ids.
  auto read = memo.get(team_folder, [&] {
    Read out;
    for (const GuideVersion& guide : guides) {
      auto at = out.states.emplace(guide.id, project_file_state(team_folder, guide.id, now)).first;
      if (at->second.state == ProjectFileState::NotSynced) out.arriving = true;
    }
    return out;
  });
  // This shared_ptr points at the map but owns the whole Read, so the states stay valid for the
  // caller even if the memo drops its record.
  std::shared_ptr<const ProjectFileStates> states(read, &read->states);
  if (!read->arriving) return states;
  // The kept map may be in use by other callers, so arriving files are read again into a copy and
  // the memo's record stays unchanged.
  auto fresh = std::make_shared<ProjectFileStates>(*states);
  for (auto& [id, state] : *fresh) {
    if (state.state == ProjectFileState::NotSynced) state = project_file_state(team_folder, id, now);
  }
  return fresh;
}

Result<std::vector<GuideAvailability>> list_guide_availability(core::App& app, const db::Pool& local_pool,
                                                               const fs::path& team_folder, const db::Pool& cache) {
  const bool online = check_connectivity(local_pool);
  const bool library_offline = team_folder_offline(app, team_folder);
  const std::vector<GuideVersion> guides = TRY(guide_versions(cache));
  const Timestamp now = app.services().clock->now();
  const auto states = project_file_states(team_folder, guides, now);
  std::vector<GuideAvailability> out;
  out.reserve(guides.size());
  // Both in the order of the ids: one walk instead of a lookup per guide.
  auto known = states->begin();
  // With states for a and c and guides a, b, c: a matches, b stops the walk at c and is read on
  // its own, then c matches. A guide out of order would be read singly too, which costs time but
  // gives the same answer.
  for (const GuideVersion& guide : guides) {
    while (known != states->end() && known->first < guide.id) ++known;
    // A guide the cache gained since the states were read.
    const bool read = known != states->end() && known->first == guide.id;
    const ProjectFileStatus file = read ? known->second : project_file_state(team_folder, guide.id, now);
    out.push_back(guide_availability_from_file(!online, library_offline, file, guide.collaboration_version, guide.id));
  }
  return out;
}

Result<std::vector<GuideAvailability>> shared_guide_availability(core::App& app, const db::Pool& local_pool,
                                                                 const fs::path& team_folder, const db::Pool& cache) {
  auto list = TRY(list_guide_availability(app, local_pool, team_folder, cache));
  // The network is checked once per list, so this reason is on all guides or on none; offline, no
  // sync is tried.
  for (const auto& a : list) {
    if (a.reason == AvailabilityReason::NetworkOffline) return list;
  }
  bool refreshed = false;
  for (const auto& a : list) {
    if (a.reason != AvailabilityReason::ContentNotSynced && a.reason != AvailabilityReason::ContentOutdated) continue;
    // A guide that fails to sync is logged and keeps its reason; the others are still tried.
    if (auto synced = sync_project_from_json(team_folder, cache, a.project_id); synced.ok()) {
      refreshed = true;
    } else {
      std::fprintf(stderr, "Availability heal: failed to sync project %s from %s: %s\n", a.project_id.c_str(),
                   team_folder.c_str(), synced.error().c_str());
    }
  }
  // The second list is returned as it is, with no further sync, so a guide still behind after one
  // refresh is reported so.
  if (!refreshed) return list;
  return list_guide_availability(app, local_pool, team_folder, cache);
}

}  // namespace tesmora::collaboration
