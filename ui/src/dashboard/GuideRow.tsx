import { useTranslation } from "react-i18next";
import { FolderIcon, TrashIcon } from "../icons/icons";
import { LockIcon, PencilIcon } from "../icons/guideIcons";
import { plainText } from "../links/plainText";
import type { Project } from "../records/project";
import type { ForeignLock } from "./foreignLock";
import { rowElementId } from "./selectionKeys";
import { PublishButton } from "./LibraryMenu";
import { SelectButton } from "./SelectButton";
import type { TeamLibrary } from "./teamLibraries";

interface GuideRowProps {
  guide: Project;
  selectionKey: string;
  selected: boolean;
  focused: boolean;
  lock: ForeignLock | null;
  machineId: string | null;
  displayName: string | null;
  sharedWith: TeamLibrary[];
  onOpen: () => void;
  onSelect: (shift: boolean) => void;
  onEdit: () => void;
  onDelete: () => void;
  // The registered team libraries, for the publish menu (none: no menu).
  libraries: TeamLibrary[];
  onPublish: (libraryId: string) => void;
  onUnshare: (libraryId: string) => void;
}

// Short date and time in the page's language, so a Dutch page shows Dutch dates.
export function formatUpdated(updatedAt: string, language: string): string {
  const date = new Date(updatedAt);
  return Number.isNaN(date.getTime()) ? updatedAt : date.toLocaleString(language, { dateStyle: "short", timeStyle: "short" });
}

function editedBySomeoneElse(guide: Project, machineId: string | null, displayName: string | null): boolean {
  return (
    !!guide.last_author &&
    guide.last_machine_id !== guide.author_machine_id &&
    guide.last_machine_id !== machineId &&
    guide.last_author !== displayName
  );
}

export const actionClass =
  "rounded-lg p-1.5 text-neutral-500 hover:bg-neutral-100 hover:text-neutral-900 disabled:cursor-not-allowed disabled:opacity-40 dark:hover:bg-neutral-800 dark:hover:text-neutral-100";

// One guide of the user's own library.
export function GuideRow(props: GuideRowProps) {
  const { guide, selectionKey, selected, focused, lock, machineId, displayName, sharedWith } = props;
  const { t, i18n } = useTranslation();
  const lockedTitle = lock ? t("settings.collaboration.locked") : undefined;
  return (
    <tr
      id={rowElementId(selectionKey)}
      aria-selected={selected}
      data-focused={focused || undefined}
      onClick={props.onOpen}
      className={`group cursor-pointer border-b border-neutral-100 hover:bg-neutral-50 dark:border-neutral-800 dark:hover:bg-neutral-900 ${
        selected ? "bg-accent-50 dark:bg-accent-950/40" : ""
      } ${focused ? "outline-2 -outline-offset-2 outline-accent-600" : ""}`}
    >
      <td title={t("dashboard.shiftClickRange")} onClick={(event) => event.stopPropagation()} className="w-12 px-3 py-3">
        <SelectButton selected={selected} label={t("dashboard.selectGuideAria", { title: plainText(guide.title) })} onSelect={props.onSelect} />
      </td>
      <td className="max-w-md px-3 py-3">
        <div className="flex flex-wrap items-center gap-2">
          <span className="font-semibold text-neutral-900 dark:text-neutral-100">{plainText(guide.title)}</span>
          {guide.library_ids.length > 0 && (
            <span className="rounded-full bg-accent-100 px-2 py-0.5 text-xs font-medium text-accent-800 dark:bg-accent-950 dark:text-accent-300">
              {t("settings.collaboration.sharedBadge")}
            </span>
          )}
          {guide.author_name && guide.author_machine_id !== machineId && (
            <span className="text-xs font-medium tracking-wide text-neutral-500 uppercase">{guide.author_name}</span>
          )}
          {lock && (
            <span
              title={t("settings.collaboration.lockedBy", { name: lock.display_name })}
              className="inline-flex items-center gap-1 rounded-full bg-amber-100 px-2 py-0.5 text-xs font-medium text-amber-800 uppercase dark:bg-amber-950 dark:text-amber-300"
            >
              <LockIcon width={12} height={12} />
              {lock.display_name}
            </span>
          )}
        </div>
        <p className="mt-0.5 truncate text-sm text-neutral-500 dark:text-neutral-400">{(guide.description && plainText(guide.description)) || t("dashboard.noDescription")}</p>
      </td>
      <td className="px-3 py-3 text-sm">
        {sharedWith.length === 0 ? (
          "—"
        ) : (
          <ul className="space-y-0.5">
            {sharedWith.map((library) => (
              <li key={library.id} className="flex items-center gap-1.5">
                <FolderIcon width={14} height={14} />
                {library.name}
              </li>
            ))}
          </ul>
        )}
      </td>
      <td className="px-3 py-3 text-sm whitespace-nowrap">{t("dashboard.stepCount", { count: guide.step_count })}</td>
      <td className="px-3 py-3 text-sm">
        <div>{guide.author_name || "—"}</div>
        {editedBySomeoneElse(guide, machineId, displayName) && (
          <div className="text-xs text-neutral-500">{t("dashboard.lastEditedBy", { name: guide.last_author })}</div>
        )}
      </td>
      <td className="px-3 py-3 text-sm whitespace-nowrap tabular-nums">{formatUpdated(guide.updated_at, i18n.resolvedLanguage ?? "en")}</td>
      <td className="px-3 py-3" onClick={(event) => event.stopPropagation()}>
        <div className="flex justify-end gap-1 opacity-0 group-hover:opacity-100 focus-within:opacity-100">
          {props.libraries.length > 0 && (
            <PublishButton guide={guide} libraries={props.libraries} locked={!!lock} onPublish={props.onPublish} onUnshare={props.onUnshare} />
          )}
          <button
            type="button"
            aria-label={t("dashboard.editGuideDetails")}
            title={lockedTitle ?? t("dashboard.editGuideDetails")}
            disabled={!!lock}
            onClick={props.onEdit}
            className={actionClass}
          >
            <PencilIcon width={16} height={16} />
          </button>
          <button
            type="button"
            aria-label={t("dashboard.deleteGuide")}
            title={lockedTitle ?? t("dashboard.deleteGuide")}
            disabled={!!lock}
            onClick={props.onDelete}
            className={`${actionClass} hover:text-danger-strong`}
          >
            <TrashIcon width={16} height={16} />
          </button>
        </div>
      </td>
    </tr>
  );
}
