import type { ReactNode } from "react";
import { ArrowDownIcon, ArrowUpIcon, ArrowsUpDownIcon } from "../icons/guideIcons";
import type { GuideSort, SortKey } from "./visibleGuides";

interface SortHeaderProps {
  sortKey: SortKey;
  sort: GuideSort | null;
  onSort: (key: SortKey) => void;
  children: ReactNode;
}

// A column header that sorts by its key: two faint arrows while another
// column (or none) sorts, else the arrow of the direction.
export function SortHeader({ sortKey, sort, onSort, children }: SortHeaderProps) {
  const active = sort?.key === sortKey ? sort.direction : null;
  const ariaSort = active === "asc" ? "ascending" : active === "desc" ? "descending" : "none";
  return (
    <th scope="col" aria-sort={ariaSort} className="px-3 py-3 text-left font-semibold">
      <button
        type="button"
        onClick={() => onSort(sortKey)}
        className="inline-flex items-center gap-1 rounded-md hover:text-accent-700 dark:hover:text-accent-400"
      >
        {children}
        {active === "asc" ? (
          <ArrowUpIcon width={14} height={14} data-sort="asc" />
        ) : active === "desc" ? (
          <ArrowDownIcon width={14} height={14} data-sort="desc" />
        ) : (
          <ArrowsUpDownIcon width={14} height={14} className="opacity-30" data-sort="none" />
        )}
      </button>
    </th>
  );
}
