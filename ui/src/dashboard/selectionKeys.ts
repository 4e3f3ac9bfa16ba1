// Selection keys of dashboard rows: the guide id in "my", library id, ":" and
// guide id in "collaborative", where one guide may be listed by several libraries.
import type { Project } from "../records/project";

export type DashboardTab = "my" | "collaborative";

export interface DecodedKey {
  libraryId?: string;
  projectId: string;
}

export function selectionKeyOf(tab: DashboardTab, guide: Project): string {
  return tab === "collaborative" ? `${guide.libraryId ?? ""}:${guide.id}` : guide.id;
}

export function decodeSelectionKey(tab: DashboardTab, key: string): DecodedKey {
  const colon = key.indexOf(":");
  if (tab !== "collaborative" || colon < 0) return { projectId: key };
  return { libraryId: key.slice(0, colon), projectId: key.slice(colon + 1) };
}

export function rowElementId(key: string): string {
  return `dashboard-guide-row-${key.replaceAll(":", "--")}`;
}
