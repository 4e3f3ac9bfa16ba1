import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { openUrl } from "../bridge/shellOps";
import { ExternalLinkIcon } from "../icons/icons";
import { siteLinks } from "../shared/siteLinks";

export interface UpdateVersionCardProps {
  version: string;
  releasedAt: string | null | undefined;
  children?: ReactNode;
  compact?: boolean;
  unreadDot?: boolean;
  hideLabel?: boolean;
}

export function displayVersion(version: string): string {
  return version.trim().replace(/^[vV]/, "");
}

function releaseDateText(releasedAt: string, language: string): string {
  const date = new Date(releasedAt);
  if (Number.isNaN(date.getTime())) return releasedAt;
  return new Intl.DateTimeFormat(language, { day: "numeric", month: "long", year: "numeric", timeZone: "UTC" }).format(date);
}

// One offered update: label, version, release date and the release notes link.
export function UpdateVersionCard({ version, releasedAt, children, compact, unreadDot, hideLabel }: UpdateVersionCardProps) {
  const { t, i18n } = useTranslation();
  const date = releasedAt
    ? t("common.updateReleasedOn", { date: releaseDateText(releasedAt, i18n.resolvedLanguage ?? "en") })
    : t("common.updateReleasedDateUnknown");
  return (
    <div className={compact ? "space-y-1 text-sm" : "space-y-2"}>
      {!hideLabel && (
        <p className="flex items-center gap-2 text-sm font-medium text-success">
          {t("common.updateNewVersionLabel")}
          {unreadDot && <span data-testid="unread-dot" className="h-2 w-2 rounded-full bg-accent-600" />}
        </p>
      )}
      <p className={`font-bold tabular-nums ${compact ? "text-lg" : "text-3xl"}`}>{displayVersion(version)}</p>
      <div className="flex flex-wrap items-center gap-x-3 gap-y-1 text-xs text-neutral-500 dark:text-neutral-400">
        <span>{date}</span>
        <button
          type="button"
          onClick={(event) => {
            event.stopPropagation();
            openUrl(siteLinks.changelog).catch((error: unknown) => console.error("Failed to open release notes:", error));
          }}
          className="inline-flex items-center gap-1 text-accent-700 hover:underline dark:text-accent-400"
        >
          {t("common.updateReleaseNotes")}
          <ExternalLinkIcon width={12} height={12} />
        </button>
      </div>
      {children}
    </div>
  );
}
