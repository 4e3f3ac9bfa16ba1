import { useTranslation } from "react-i18next";
import { PlusIcon, SearchIcon } from "../icons/guideIcons";
import type { DashboardTab } from "./selectionKeys";

interface DashboardHeadingProps {
  tab: DashboardTab;
  onTab: (tab: DashboardTab) => void;
  search: string;
  onSearch: (text: string) => void;
  onNewGuide: () => void;
}

const tabs: { id: DashboardTab; labelKey: string }[] = [
  { id: "my", labelKey: "mainEditor.myGuides" },
  { id: "collaborative", labelKey: "settings.collaboration.title" },
];

export function DashboardHeading({ tab, onTab, search, onSearch, onNewGuide }: DashboardHeadingProps) {
  const { t } = useTranslation();
  return (
    <div className="mb-6 flex flex-wrap items-end justify-between gap-4">
      <div>
        <h1 className="text-3xl font-bold text-neutral-900 dark:text-neutral-100">{tab === "my" ? t("dashboard.heading") : t("settings.collaboration.title")}</h1>
        <p className="mt-1 text-neutral-500 dark:text-neutral-400">{tab === "my" ? t("dashboard.subtitle") : t("settings.collaboration.subtitle")}</p>
      </div>
      <div className="flex flex-wrap items-center gap-3">
        <div role="tablist" className="flex rounded-xl bg-neutral-100 p-1 dark:bg-neutral-800">
          {tabs.map((entry) => (
            <button
              key={entry.id}
              type="button"
              role="tab"
              aria-selected={tab === entry.id}
              onClick={() => onTab(entry.id)}
              className={`rounded-lg px-3 py-1.5 text-sm font-medium ${
                tab === entry.id ? "bg-white text-neutral-900 shadow dark:bg-neutral-900 dark:text-neutral-100" : "text-neutral-600 dark:text-neutral-400"
              }`}
            >
              {t(entry.labelKey)}
            </button>
          ))}
        </div>
        <label className="relative">
          <SearchIcon width={16} height={16} className="pointer-events-none absolute top-1/2 left-3 -translate-y-1/2 text-neutral-400" />
          <input
            type="search"
            value={search}
            placeholder={t("dashboard.searchPlaceholder")}
            aria-label={t("dashboard.searchPlaceholder")}
            onChange={(event) => onSearch(event.target.value)}
            className="w-64 rounded-xl border border-neutral-200 bg-white py-2 pr-3 pl-9 text-sm outline-none focus:border-accent-600 focus-visible:ring-2 focus-visible:ring-accent-500/50 dark:border-neutral-700 dark:bg-neutral-900"
          />
        </label>
        <button
          type="button"
          onClick={onNewGuide}
          className="inline-flex items-center gap-2 rounded-xl bg-accent-600 px-4 py-2 text-sm font-semibold text-white hover:bg-accent-500"
        >
          <PlusIcon width={16} height={16} />
          {t("dashboard.newGuide")}
        </button>
      </div>
    </div>
  );
}
