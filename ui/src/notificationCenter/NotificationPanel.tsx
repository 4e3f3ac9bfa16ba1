import type { CSSProperties, Ref } from "react";
import { useTranslation } from "react-i18next";
import { useAppNotifications } from "../notifications/AppNotificationsProvider";
import { NotificationEntry, type EntryActions } from "./NotificationEntry";

type PanelProps = {
  ref: Ref<HTMLDivElement>;
  style: CSSProperties;
  isExpanded: EntryActions["isExpanded"];
  toggleExpanded: EntryActions["toggleExpanded"];
};

const headButton =
  "rounded-md px-2 py-1 text-xs font-medium text-accent-700 hover:bg-accent-50 disabled:cursor-not-allowed disabled:opacity-40 disabled:hover:bg-transparent dark:text-accent-400 dark:hover:bg-neutral-800";

export function NotificationPanel({ ref, style, isExpanded, toggleExpanded }: PanelProps) {
  const { t } = useTranslation();
  const { items, unreadCount, markRead, markAllRead, removeNotification, clearAllNotifications } = useAppNotifications();
  const actions: EntryActions = { markRead, removeNotification, isExpanded, toggleExpanded };
  return (
    <div
      ref={ref}
      role="dialog"
      aria-label={t("notifications.title")}
      style={style}
      className="fixed z-40 w-[min(448px,calc(100vw-48px))] overflow-hidden rounded-xl border border-neutral-100 bg-white text-neutral-900 shadow-2xl dark:border-neutral-800 dark:bg-neutral-900 dark:text-neutral-200"
    >
      <div className="flex items-center justify-between gap-2 border-b border-neutral-100 px-4 py-3 dark:border-neutral-800">
        <h2 className="text-base font-semibold">{t("notifications.title")}</h2>
        <div className="flex gap-1">
          <button type="button" className={headButton} disabled={unreadCount === 0} onClick={markAllRead}>
            {t("notifications.markAllRead")}
          </button>
          <button type="button" className={headButton} disabled={items.length === 0} onClick={clearAllNotifications}>
            {t("notifications.clearAll")}
          </button>
        </div>
      </div>
      <div className="max-h-[min(384px,50vh)] overflow-y-auto">
        {items.length === 0 ? (
          <p className="px-4 py-6 text-center text-sm text-neutral-500 dark:text-neutral-400">{t("notifications.empty")}</p>
        ) : (
          <ul>
            {items.map((entry) => (
              <NotificationEntry key={entry.id} entry={entry} actions={actions} />
            ))}
          </ul>
        )}
      </div>
    </div>
  );
}
