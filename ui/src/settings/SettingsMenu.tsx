import { useTranslation } from "react-i18next";
import { settingsTabs, type SettingsTab } from "./settingsTabs";

const groups = [
  { id: "app", headingKey: "settings.menuSectionApp" },
  { id: "info", headingKey: "settings.menuSectionInfo" },
] as const;

function MenuEntry({ tab, active, onSelect }: { tab: SettingsTab; active: boolean; onSelect: () => void }) {
  const { t } = useTranslation();
  return (
    <li>
      <button
        type="button"
        onClick={onSelect}
        aria-current={active ? "page" : undefined}
        className={`flex w-full items-center gap-3 rounded-lg px-3 py-2 text-left text-sm font-medium ${
          active
            ? "bg-accent-100 text-accent-800 dark:bg-accent-950 dark:text-accent-300"
            : "text-neutral-700 hover:bg-neutral-100 dark:text-neutral-300 dark:hover:bg-neutral-800"
        }`}
      >
        <tab.Icon width={18} height={18} />
        {t(tab.labelKey)}
      </button>
    </li>
  );
}

export function SettingsMenu({ activeTab, onSelect }: { activeTab: string; onSelect: (id: string) => void }) {
  const { t } = useTranslation();
  return (
    <nav aria-label={t("settings.menuTitle")} className="w-full shrink-0 lg:w-80">
      {groups.map((group, index) => (
        <div key={group.id} className={index > 0 ? "mt-4 border-t border-neutral-100 pt-4 dark:border-neutral-800" : ""}>
          <h2 className="px-3 pb-2 text-xs font-semibold tracking-wider text-neutral-500 uppercase dark:text-neutral-400">
            {t(group.headingKey)}
          </h2>
          <ul className="space-y-1">
            {settingsTabs
              .filter((tab) => tab.group === group.id)
              .map((tab) => (
                <MenuEntry key={tab.id} tab={tab} active={tab.id === activeTab} onSelect={() => onSelect(tab.id)} />
              ))}
          </ul>
        </div>
      ))}
    </nav>
  );
}
