import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { CloseIcon } from "../icons/icons";
import { resolvedLanguage } from "../i18n/i18n";
import { formatRelativeTime } from "./formatRelativeTime";
import type { AppNotification } from "../notifications/notificationTypes";

// Shared look of every entry: the unread tint and bar, the delete button and the age.
export function EntryFrame({
  entry,
  onRemove,
  children,
}: {
  entry: AppNotification;
  onRemove: () => void;
  children: ReactNode;
}) {
  const { t } = useTranslation();
  return (
    <li
      data-unread={!entry.read}
      className={`relative flex gap-2 border-b border-neutral-100 py-3 pr-3 pl-4 last:border-b-0 dark:border-neutral-800 ${
        entry.read ? "" : "bg-accent-50 dark:bg-accent-950/40"
      }`}
    >
      {!entry.read && <span aria-hidden="true" className="absolute inset-y-0 left-0 w-[3px] bg-accent-600" />}
      <div className="min-w-0 flex-1">
        {children}
        <p className="mt-1 text-xs text-neutral-500 dark:text-neutral-400">
          {formatRelativeTime(entry.createdAt, resolvedLanguage())}
        </p>
      </div>
      <button
        type="button"
        aria-label={t("notifications.deleteAria")}
        onClick={onRemove}
        className="h-7 w-7 shrink-0 rounded-md p-1 text-neutral-400 hover:bg-neutral-100 hover:text-neutral-700 dark:hover:bg-neutral-800 dark:hover:text-neutral-200"
      >
        <CloseIcon width={16} height={16} />
      </button>
    </li>
  );
}

export function EntryTitle({ text, unread }: { text: string; unread: boolean }) {
  return (
    <p className="flex items-center gap-2 text-sm font-semibold text-neutral-900 dark:text-neutral-100">
      <span className="min-w-0">{text}</span>
      {unread && <span data-testid="unread-dot" className="h-2 w-2 shrink-0 rounded-full bg-accent-600" />}
    </p>
  );
}

// The entry's own surface: a click, Enter or Space marks it read.
export function MarkReadSurface({ onActivate, children }: { onActivate: () => void; children: ReactNode }) {
  return (
    <div
      tabIndex={0}
      onClick={onActivate}
      onKeyDown={(event) => {
        if (event.target === event.currentTarget && (event.key === "Enter" || event.key === " ")) {
          event.preventDefault();
          onActivate();
        }
      }}
      className="cursor-pointer rounded-md outline-offset-2"
    >
      {children}
    </div>
  );
}
