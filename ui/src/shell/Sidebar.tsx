import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { CogIcon, GuidesIcon } from "../icons/icons";
import { mainViewStore } from "../shared/mainViewStore";
import { VersionCard } from "./VersionCard";

function NavButton({ active, onClick, icon, label }: { active: boolean; onClick: () => void; icon: ReactNode; label: string }) {
  return (
    <button
      type="button"
      onClick={onClick}
      aria-current={active ? "page" : undefined}
      className={`flex w-full items-center gap-3 rounded-lg px-3 py-2 text-sm font-medium ${
        active
          ? "bg-accent-100 text-accent-800 dark:bg-accent-950 dark:text-accent-300"
          : "text-neutral-700 hover:bg-neutral-100 dark:text-neutral-300 dark:hover:bg-neutral-800"
      }`}
    >
      {icon}
      {label}
    </button>
  );
}

export function Sidebar({ version }: { version: string | undefined }) {
  const { t } = useTranslation();
  const view = mainViewStore((s) => s.view);
  const guideOpen = mainViewStore((s) => s.openGuide !== null);
  const showDashboard = mainViewStore((s) => s.showDashboard);
  const showSettings = mainViewStore((s) => s.showSettings);
  return (
    <aside className="surface-transition flex w-64 shrink-0 flex-col justify-between border-r border-neutral-100 bg-neutral-50 p-4 dark:border-neutral-800 dark:bg-neutral-900">
      <nav className="space-y-1">
        <NavButton
          active={view === "dashboard" || guideOpen}
          onClick={showDashboard}
          icon={<GuidesIcon />}
          label={t("mainEditor.myGuides")}
        />
        <NavButton
          active={view === "settings" && !guideOpen}
          onClick={showSettings}
          icon={<CogIcon />}
          label={t("settings.tabName")}
        />
      </nav>
      {version !== undefined && <VersionCard version={version} />}
    </aside>
  );
}
