// What the dashboard takes from the team libraries: the registered libraries,
// the display name teammates see, the flat list of shared guides and a
// refresh. The team libraries join the page later; until then this machine
// has none, so no guide is shared and nothing needs refreshing.
import type { Project } from "../records/project";

import type { TeamLibrary } from "../collaboration/CollaborationProvider";

export type { TeamLibrary };

export interface DashboardTeamLibraries {
  libraries: TeamLibrary[];
  displayName: string | null;
  // Every registered library's guides, in registry order, with libraryId and libraryName.
  sharedGuides: Project[];
  refresh: () => void;
}

const NO_TEAM_LIBRARIES: DashboardTeamLibraries = {
  libraries: [],
  displayName: null,
  sharedGuides: [],
  refresh: () => {},
};

export function useTeamLibraries(): DashboardTeamLibraries {
  return NO_TEAM_LIBRARIES;
}
