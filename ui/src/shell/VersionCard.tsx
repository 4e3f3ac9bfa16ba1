import { useState } from "react";
import { useTranslation } from "react-i18next";
import { ChevronRightIcon } from "../icons/icons";
import { UpdateVersionCard } from "../update/UpdateVersionCard";
import { useOptionalUpdate } from "../update/updateContext";

// The running version at the foot of the sidebar, and the waiting update.
export function VersionCard({ version }: { version: string }) {
  const { t } = useTranslation();
  const update = useOptionalUpdate();
  const [expanded, setExpanded] = useState(false);
  const available = update?.available;
  return (
    <div className="rounded-xl border border-neutral-100 bg-white p-3 text-sm dark:border-neutral-800 dark:bg-neutral-950">
      <p className="text-xs text-neutral-500 dark:text-neutral-400">{t("settings.about.versionLabel")}</p>
      <p className="font-semibold tabular-nums">v{version}</p>
      {update && available && (
        <div className="mt-2 border-t border-neutral-100 pt-2 dark:border-neutral-800">
          <button
            type="button"
            aria-expanded={expanded}
            onClick={() => setExpanded((value) => !value)}
            className="flex w-full items-center justify-between text-left text-xs font-medium text-success"
          >
            {t("common.updateNewVersionLabel")}
            <ChevronRightIcon width={14} height={14} className={`transition-transform ${expanded ? "rotate-90" : ""}`} />
          </button>
          {expanded && (
            <div className="mt-2">
              <UpdateVersionCard version={available.version} releasedAt={available.releasedAt} compact hideLabel>
                <button
                  type="button"
                  onClick={() => void update.installUpdate()}
                  className="mt-2 w-full rounded-lg bg-accent-600 px-3 py-1.5 text-xs font-medium text-white hover:bg-accent-500"
                >
                  {t("mainEditor.updateAction")}
                </button>
              </UpdateVersionCard>
            </div>
          )}
        </div>
      )}
    </div>
  );
}
