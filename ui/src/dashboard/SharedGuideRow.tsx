import { useTranslation } from "react-i18next";
import type { GuideAvailability } from "../collaboration/CollaborationProvider";
import { FolderIcon, GuidesIcon, TrashIcon } from "../icons/icons";
import { ArrowDownIcon, LockIcon } from "../icons/guideIcons";
import { plainText } from "../links/plainText";
import type { Project } from "../records/project";
import { availabilityReasonKey, unavailableRowTitle } from "./availabilityText";
import { actionClass, formatUpdated } from "./GuideRow";
import type { ForeignLock } from "./foreignLock";
import { rowElementId } from "./selectionKeys";
import { SelectButton } from "./SelectButton";

interface SharedGuideRowProps {
  guide: Project;
  selectionKey: string;
  selected: boolean;
  focused: boolean;
  lock: ForeignLock | null;
  available: boolean;
  availability: GuideAvailability | undefined;
  onOpen: () => void;
  onSelect: (shift: boolean) => void;
  onMoveToLocal: () => void;
  onDeleteFromLibrary: () => void;
}

// One guide of a team library.
export function SharedGuideRow(props: SharedGuideRowProps) {
  const { guide, selectionKey, selected, focused, lock, available, availability } = props;
  const { t, i18n } = useTranslation();
  const reason = available ? null : t(availabilityReasonKey(availability?.reason));
  const blockedTitle = reason ?? (lock ? t("settings.collaboration.locked") : undefined);
  return (
    <tr
      id={rowElementId(selectionKey)}
      aria-selected={selected}
      aria-disabled={!available || undefined}
      data-focused={focused || undefined}
      data-testid="shared-guide-row"
      title={available ? undefined : unavailableRowTitle(availability, t)}
      onClick={props.onOpen}
      className={`group border-b border-neutral-100 hover:bg-neutral-50 dark:border-neutral-800 dark:hover:bg-neutral-900 ${available ? "cursor-pointer" : "opacity-50"} ${
        selected ? "bg-accent-50 dark:bg-accent-950/40" : ""
      } ${focused ? "outline-2 -outline-offset-2 outline-accent-600" : ""}`}
    >
      <td title={t("dashboard.shiftClickRange")} onClick={(event) => event.stopPropagation()} className="w-12 px-3 py-3">
        <SelectButton
          selected={selected}
          disabled={!available}
          label={t("dashboard.selectGuideAria", { title: plainText(guide.title) })}
          onSelect={props.onSelect}
        />
      </td>
      <td className="max-w-md px-3 py-3">
        <div className="flex flex-wrap items-center gap-2">
          <GuidesIcon width={16} height={16} className="text-accent-600" />
          <span className="font-semibold text-neutral-900 dark:text-neutral-100">{plainText(guide.title)}</span>
          {reason && (
            <span title={reason} className="rounded-full bg-neutral-200 px-2 py-0.5 text-xs font-medium text-neutral-700 dark:bg-neutral-800 dark:text-neutral-300">
              {reason}
            </span>
          )}
          {availability?.unpublished === true && (
            <span
              title={t("settings.collaboration.unpublishedHint")}
              data-testid="unpublished-badge"
              className="rounded-full bg-accent-100 px-2 py-0.5 text-xs font-medium text-accent-800 dark:bg-accent-950 dark:text-accent-300"
            >
              {t("settings.collaboration.unpublished")}
            </span>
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
        <span className="flex items-center gap-1.5">
          <FolderIcon width={14} height={14} />
          {guide.libraryName}
        </span>
      </td>
      <td className="px-3 py-3 text-sm whitespace-nowrap">{t("dashboard.stepCount", { count: guide.step_count })}</td>
      <td className="px-3 py-3 text-sm">
        <div>{guide.author_name || "—"}</div>
        {guide.last_author && guide.last_machine_id !== guide.author_machine_id && (
          <div className="text-xs text-neutral-500">{t("dashboard.lastEditedBy", { name: guide.last_author })}</div>
        )}
      </td>
      <td className="px-3 py-3 text-sm whitespace-nowrap tabular-nums">{formatUpdated(guide.updated_at, i18n.resolvedLanguage ?? "en")}</td>
      <td className="px-3 py-3" onClick={(event) => event.stopPropagation()}>
        <div className={`flex justify-end gap-1 ${available ? "opacity-0 group-hover:opacity-100 focus-within:opacity-100" : "opacity-60"}`}>
          <button
            type="button"
            aria-label={t("settings.collaboration.moveToLocal")}
            title={blockedTitle ?? t("settings.collaboration.moveToLocal")}
            disabled={!available || !!lock}
            onClick={props.onMoveToLocal}
            className={actionClass}
          >
            <ArrowDownIcon width={16} height={16} />
          </button>
          <button
            type="button"
            aria-label={t("settings.collaboration.deleteFromLibrary")}
            title={blockedTitle ?? t("settings.collaboration.deleteFromLibrary")}
            disabled={!available || !!lock}
            onClick={props.onDeleteFromLibrary}
            className={`${actionClass} hover:text-danger-strong`}
          >
            <TrashIcon width={16} height={16} />
          </button>
        </div>
      </td>
    </tr>
  );
}
