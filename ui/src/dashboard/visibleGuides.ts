// The rows the dashboard shows: whose guides, which match the search, and in
// which order.
import type { Project } from "../records/project";
import type { DashboardTab } from "./selectionKeys";

export type SortKey = "title" | "libraryName" | "step_count" | "last_author" | "updated_at";

export interface GuideSort {
  key: SortKey;
  direction: "asc" | "desc";
}

// Synced copies authored on another machine are not the user's own; until
// this machine's id is known, only synced guides that name no author machine show.
export function ownGuides(local: Project[], machineId: string | null): Project[] {
  return local.filter((g) => !g.is_synced || (g.author_machine_id ?? null) === machineId);
}

// Matched as typed; only the test for blankness trims.
export function matchesSearch(guide: Project, query: string): boolean {
  if (query.trim() === "") return true;
  const needle = query.toLowerCase();
  return guide.title.toLowerCase().includes(needle) || (guide.description?.toLowerCase().includes(needle) ?? false);
}

// The first click on a column sorts it descending; the direction then alternates.
export function nextSort(sort: GuideSort | null, key: SortKey): GuideSort {
  return sort?.key === key && sort.direction === "desc" ? { key, direction: "asc" } : { key, direction: "desc" };
}

const collator = new Intl.Collator();

type Compare = (a: Project, b: Project) => number;

// In tab "my" the shared-with and author columns sort by what they show.
function comparator(key: SortKey, tab: DashboardTab, sharedWithOf: (guide: Project) => string): Compare | null {
  switch (key) {
    case "title":
      return (a, b) => collator.compare(a.title, b.title);
    case "step_count":
      return (a, b) => a.step_count - b.step_count;
    case "updated_at":
      return (a, b) => Date.parse(a.updated_at) - Date.parse(b.updated_at);
    case "libraryName":
      return tab === "collaborative"
        ? (a, b) => collator.compare(a.libraryName ?? "", b.libraryName ?? "")
        : (a, b) => collator.compare(sharedWithOf(a), sharedWithOf(b));
    case "last_author":
      return tab === "collaborative"
        ? (a, b) => collator.compare(a.last_author ?? "", b.last_author ?? "")
        : (a, b) => collator.compare(a.author_name ?? "", b.author_name ?? "");
    default:
      return null;
  }
}

export function sortGuides(
  guides: Project[],
  sort: GuideSort | null,
  tab: DashboardTab,
  sharedWithOf: (guide: Project) => string = () => "",
): Project[] {
  const compare = sort ? comparator(sort.key, tab, sharedWithOf) : null;
  if (!sort || !compare) return guides;
  const sign = sort.direction === "desc" ? -1 : 1;
  return [...guides].sort((a, b) => sign * compare(a, b));
}
