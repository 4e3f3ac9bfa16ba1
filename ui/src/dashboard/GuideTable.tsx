import { useTranslation } from "react-i18next";
import type { Project } from "../records/project";
import type { ForeignLockOf } from "./foreignLock";
import { SelectButton } from "./SelectButton";
import { SortHeader } from "./SortHeader";
import type { GuideSelection } from "./guideSelection";
import type { GuideAvailability } from "../collaboration/CollaborationProvider";
import { GuideRow } from "./GuideRow";
import type { DashboardTab } from "./selectionKeys";
import { SharedGuideRow } from "./SharedGuideRow";
import type { TeamLibrary } from "./teamLibraries";
import type { GuideSort, SortKey } from "./visibleGuides";

export interface VisibleRow {
  selectionKey: string;
  guide: Project;
}

interface GuideTableProps {
  tab: DashboardTab;
  libraries: TeamLibrary[];
  isAvailable: (guide: Project) => boolean;
  availabilityOf: (guide: Project) => GuideAvailability | undefined;
  onPublish: (guide: Project, libraryId: string) => void;
  onUnshare: (guide: Project, libraryId: string) => void;
  onMoveToLocal: (guide: Project) => void;
  onDeleteFromLibrary: (guide: Project) => void;
  rows: VisibleRow[];
  selection: GuideSelection;
  allSelected: boolean;
  sort: GuideSort | null;
  lockOf: ForeignLockOf;
  machineId: string | null;
  displayName: string | null;
  sharedWithOf: (guide: Project) => TeamLibrary[];
  onSort: (key: SortKey) => void;
  onToggleAll: () => void;
  onOpen: (guide: Project) => void;
  onSelect: (key: string, shift: boolean) => void;
  onEdit: (guide: Project) => void;
  onDelete: (guide: Project) => void;
}

export function GuideTable(props: GuideTableProps) {
  const { t } = useTranslation();
  const { rows, selection, sort, onSort } = props;
  return (
    <table className="w-full border-collapse text-left">
      <thead className="sticky top-0 z-10 bg-white text-sm text-neutral-600 shadow-[0_1px_0] shadow-neutral-100 dark:bg-neutral-950 dark:text-neutral-400 dark:shadow-neutral-800">
        <tr>
          <th scope="col" title={t("dashboard.selectAllTitle")} className="w-12 px-3 py-3">
            <SelectButton
              selected={props.allSelected}
              label={t("dashboard.selectVisibleGuides")}
              disabled={rows.length === 0}
              onSelect={props.onToggleAll}
            />
          </th>
          <SortHeader sortKey="title" sort={sort} onSort={onSort}>
            {t("dashboard.guideName")}
          </SortHeader>
          <SortHeader sortKey="libraryName" sort={sort} onSort={onSort}>
            {t("settings.collaboration.sharedWith")}
          </SortHeader>
          <SortHeader sortKey="step_count" sort={sort} onSort={onSort}>
            {t("common.steps")}
          </SortHeader>
          <SortHeader sortKey="last_author" sort={sort} onSort={onSort}>
            {t("dashboard.author")}
          </SortHeader>
          <SortHeader sortKey="updated_at" sort={sort} onSort={onSort}>
            {t("dashboard.lastUpdated")}
          </SortHeader>
          <th scope="col" className="px-3 py-3 text-right font-semibold">
            {t("common.actions")}
          </th>
        </tr>
      </thead>
      <tbody>
        {rows.map(({ selectionKey, guide }) =>
          props.tab === "collaborative" ? (
            <SharedGuideRow
              key={selectionKey}
              guide={guide}
              selectionKey={selectionKey}
              selected={selection.selected.has(selectionKey)}
              focused={selection.focused === selectionKey}
              lock={props.lockOf(guide)}
              available={props.isAvailable(guide)}
              availability={props.availabilityOf(guide)}
              onOpen={() => props.onOpen(guide)}
              onSelect={(shift) => props.onSelect(selectionKey, shift)}
              onMoveToLocal={() => props.onMoveToLocal(guide)}
              onDeleteFromLibrary={() => props.onDeleteFromLibrary(guide)}
            />
          ) : (
          <GuideRow
            key={selectionKey}
            guide={guide}
            selectionKey={selectionKey}
            selected={selection.selected.has(selectionKey)}
            focused={selection.focused === selectionKey}
            lock={props.lockOf(guide)}
            machineId={props.machineId}
            displayName={props.displayName}
            sharedWith={props.sharedWithOf(guide)}
            onOpen={() => props.onOpen(guide)}
            onSelect={(shift) => props.onSelect(selectionKey, shift)}
            onEdit={() => props.onEdit(guide)}
            onDelete={() => props.onDelete(guide)}
            libraries={props.libraries}
            onPublish={(libraryId) => props.onPublish(guide, libraryId)}
            onUnshare={(libraryId) => props.onUnshare(guide, libraryId)}
          />
          ),
        )}
      </tbody>
    </table>
  );
}
