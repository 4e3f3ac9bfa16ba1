import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { invoke } from "../bridge/bridge";
import { BackupTabContext, useBackupTab } from "./backup/useBackupTab";
import { ExportSettingsContext, useExportSettingsData } from "./exportSettingsData";
import { SettingsMenu } from "./SettingsMenu";
import { readStoredTab, settingsTabs, storeTab } from "./settingsTabs";

// The settings view: heading, the menu of tabs and the open tab's panel. Built
// afresh on every visit; it reopens on the tab last used.
export function SettingsScreen() {
  const { t } = useTranslation();
  const [activeTab, setActiveTab] = useState(readStoredTab);
  const backupTab = useBackupTab(activeTab);
  const { applyPrefs } = backupTab;
  // The backup preferences come last in the loading strand; a failed read
  // leaves the tab's defaults.
  const exportSettings = useExportSettingsData(async (current) => {
    try {
      const prefs = await invoke("get_backup_prefs");
      if (current()) applyPrefs(prefs);
    } catch {
      // Defaults stay.
    }
  });
  useEffect(() => storeTab(activeTab), [activeTab]);
  const tab = settingsTabs.find((candidate) => candidate.id === activeTab) ?? settingsTabs[0];

  return (
    <div className="mx-auto w-full max-w-[1800px] p-8">
      <h1 className="text-3xl font-bold">{t("settings.tabName")}</h1>
      <p className="mt-1 text-neutral-500 dark:text-neutral-400">{t("settings.subtitle")}</p>
      <div className="mt-8 flex flex-col gap-8 lg:flex-row">
        <SettingsMenu activeTab={tab.id} onSelect={setActiveTab} />
        <section
          aria-labelledby="settings-panel-title"
          className="min-h-[600px] min-w-0 flex-1 rounded-2xl border border-neutral-100 bg-white p-6 dark:border-neutral-800 dark:bg-neutral-900"
        >
          <div className="flex items-center gap-3 border-b border-neutral-100 pb-4 dark:border-neutral-800">
            <tab.Icon width={24} height={24} className="text-accent-600" />
            <div>
              <div className="flex items-center gap-2">
                <h2 id="settings-panel-title" className="text-xl font-semibold">
                  {t(tab.labelKey)}
                </h2>
                {tab.TitleExtra && <tab.TitleExtra />}
              </div>
              <p className={`text-sm text-neutral-500 dark:text-neutral-400${tab.subtitleItalic ? " italic" : ""}`}>{t(tab.subtitleKey)}</p>
            </div>
          </div>
          <div className="pt-6">
            <ExportSettingsContext.Provider value={exportSettings}>
              <BackupTabContext.Provider value={backupTab}>
                <tab.Panel />
              </BackupTabContext.Provider>
            </ExportSettingsContext.Provider>
          </div>
        </section>
      </div>
    </div>
  );
}
