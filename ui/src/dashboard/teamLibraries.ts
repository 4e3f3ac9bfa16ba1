// What the dashboard takes from the team libraries: the registered libraries,
// the display name teammates see, the flat list of shared guides (each
// library's guides in registry order, marked with their library) and the
// provider's operations.
import { useMemo } from "react";
import { useCollaboration, type Collaboration, type TeamLibrary } from "../collaboration/CollaborationProvider";
import type { Project } from "../records/project";

export type { TeamLibrary };

export interface DashboardTeamLibraries {
  libraries: TeamLibrary[];
  displayName: string | null;
  // Every registered library's guides, in registry order, with libraryId and libraryName.
  sharedGuides: Project[];
  refresh: () => void;
  team: Collaboration;
}

export function sharedGuidesOf(libraries: TeamLibrary[], remoteGuides: Record<string, Project[]>): Project[] {
  return libraries.flatMap((library) => (remoteGuides[library.id] ?? []).map((guide) => ({ ...guide, libraryId: library.id, libraryName: library.name })));
}

export function useTeamLibraries(): DashboardTeamLibraries {
  const team = useCollaboration();
  const sharedGuides = useMemo(() => sharedGuidesOf(team.libraries, team.remoteGuides), [team.libraries, team.remoteGuides]);
  return { libraries: team.libraries, displayName: team.displayName, sharedGuides, refresh: () => void team.refresh(), team };
}
