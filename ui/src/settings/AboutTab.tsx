import { useState } from "react";
import { useTranslation } from "react-i18next";
import { openUrl } from "../bridge/shellOps";
import { ExternalLinkIcon, RefreshIcon } from "../icons/icons";
import { Logo } from "../shared/Logo";
import { siteLinks } from "../shared/siteLinks";
import { useAppVersion } from "../shared/useAppVersion";
import { useOptionalUpdate, type UpdateApi } from "../update/updateContext";

const links = [
  { key: "settings.about.releaseNotesLink", url: siteLinks.changelog },
  { key: "settings.about.eulaLink", url: siteLinks.eula },
  { key: "settings.about.privacyPolicyLink", url: siteLinks.privacyPolicy },
  { key: "settings.about.thirdPartyLink", url: siteLinks.thirdPartyLicenses },
] as const;

type CheckResult = "none" | "error" | null;

function UpdateCheck({ update }: { update: UpdateApi }) {
  const { t } = useTranslation();
  const [checking, setChecking] = useState(false);
  const [result, setResult] = useState<CheckResult>(null);
  const check = async () => {
    setChecking(true);
    setResult(null);
    try {
      const found = await update.checkForUpdates({ source: "manual" });
      setResult(found ? null : "none");
    } catch {
      setResult("error");
    } finally {
      setChecking(false);
    }
  };
  return (
    <div className="space-y-2">
      <button
        type="button"
        disabled={checking}
        onClick={() => void check()}
        className="flex w-full items-center justify-center gap-2 rounded-xl bg-accent-600 px-4 py-2.5 font-medium text-white hover:bg-accent-500 disabled:opacity-60"
      >
        <RefreshIcon width={18} height={18} className={checking ? "animate-spin" : ""} />
        {t(checking ? "settings.about.updateChecking" : "settings.about.updateCheck")}
      </button>
      {result && (
        <p role="status" className="text-center text-sm text-neutral-600 dark:text-neutral-300">
          {t(result === "none" ? "settings.about.updateNone" : "settings.about.updateError")}
        </p>
      )}
    </div>
  );
}

export function AboutTab() {
  const { t } = useTranslation();
  const version = useAppVersion("Failed to fetch version:");
  const update = useOptionalUpdate();
  return (
    <div className="max-w-xl space-y-6">
      <div className="flex items-center gap-6 rounded-2xl border border-neutral-100 p-6 dark:border-neutral-800">
        <Logo alt="Tesmora" height={80} />
        <div>
          <h3 className="text-2xl font-bold">Tesmora</h3>
          <p className="text-neutral-600 tabular-nums dark:text-neutral-300">
            {`${t("settings.about.versionLabel")}: ${version === undefined ? "—" : `v${version}`}`}
          </p>
        </div>
      </div>
      <div className="grid grid-cols-2 gap-3">
        {links.map(({ key, url }) => (
          <button
            key={key}
            type="button"
            onClick={() => openUrl(url).catch((error: unknown) => console.error("Failed to open link:", error))}
            className="flex items-center justify-between gap-2 rounded-xl border border-neutral-200 px-4 py-3 text-left text-sm font-medium hover:bg-neutral-50 dark:border-neutral-700 dark:hover:bg-neutral-800"
          >
            {t(key)}
            <ExternalLinkIcon width={16} height={16} className="shrink-0 text-neutral-400" />
          </button>
        ))}
      </div>
      {update && <UpdateCheck update={update} />}
    </div>
  );
}
