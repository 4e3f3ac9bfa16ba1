import { useTranslation } from "react-i18next";
import { ChevronDownIcon } from "../icons/icons";
import { EntryTitle } from "./EntryFrame";
import type { GuideStaleNotification } from "../notifications/notificationTypes";

export function GuideStaleEntry({
  entry,
  expanded,
  onToggle,
}: {
  entry: GuideStaleNotification;
  expanded: boolean;
  onToggle: () => void;
}) {
  const { t } = useTranslation();
  const hasTitles = entry.sampleTitles.length > 0;
  return (
    <>
      <button type="button" aria-expanded={expanded} onClick={onToggle} className="flex w-full items-start gap-2 text-left">
        <div className="min-w-0 flex-1">
          <EntryTitle text={t("notifications.guideStaleTitle")} unread={!entry.read} />
          <p className={`text-sm text-neutral-600 dark:text-neutral-300 ${expanded ? "" : "line-clamp-2"}`}>
            {t("notifications.guideStaleBody", { count: entry.staleGuideCount, days: entry.thresholdDays })}
          </p>
          {hasTitles && (
            <p className="mt-1 text-xs text-accent-700 dark:text-accent-400">
              {t(expanded ? "notifications.guideStaleCollapseHint" : "notifications.guideStaleExpandHint")}
            </p>
          )}
        </div>
        <ChevronDownIcon width={16} height={16} className={`mt-0.5 shrink-0 transition-transform ${expanded ? "rotate-180" : ""}`} />
      </button>
      {expanded && hasTitles && (
        <ul
          aria-label={t("notifications.guideStaleListAria")}
          className="mt-2 max-h-[min(224px,35vh)] list-disc overflow-y-auto pl-5 text-sm text-neutral-700 dark:text-neutral-300"
        >
          {entry.sampleTitles.map((title, index) => (
            <li key={index}>{title === "" ? "—" : title}</li>
          ))}
        </ul>
      )}
    </>
  );
}
