import type { ComponentType, SVGProps } from "react";
import { DownloadIcon } from "../icons/exportIcons";
import { BellIcon, CogIcon, FolderIcon, GuidesIcon, InfoIcon } from "../icons/icons";
import { readLocal, writeLocal } from "../startup/localStore";
import { AboutTab } from "./AboutTab";
import { BackupTab } from "./backup/BackupTab";
import { BackupTitleHelp } from "./backup/BackupTitleHelp";
import { ExportTab } from "./ExportTab";
import { GeneralTab } from "./GeneralTab";
import { NotificationsTab } from "./NotificationsTab";
import { TeamLibrarySettings } from "./TeamLibrarySettings";

export const SETTINGS_TAB_STORAGE_KEY = "settings_active_tab";

export interface SettingsTab {
  id: string;
  labelKey: string;
  subtitleKey: string;
  group: "app" | "info";
  Icon: ComponentType<SVGProps<SVGSVGElement>>;
  Panel: ComponentType;
  // Shown beside the panel's title.
  TitleExtra?: ComponentType;
  // The subtitle set in italics.
  subtitleItalic?: boolean;
}

// The tabs in menu order. Each further section of the settings adds its row
// here with its feature.
export const settingsTabs: SettingsTab[] = [
  { id: "general", labelKey: "settings.general.title", subtitleKey: "settings.general.subtitle", group: "app", Icon: CogIcon, Panel: GeneralTab },
  { id: "notifications", labelKey: "settings.notifications.title", subtitleKey: "settings.notifications.subtitle", group: "app", Icon: BellIcon, Panel: NotificationsTab },
  {
    id: "collaboration",
    labelKey: "settings.collaboration.title",
    subtitleKey: "settings.collaboration.subtitle",
    group: "app",
    Icon: GuidesIcon,
    Panel: TeamLibrarySettings,
    subtitleItalic: true,
  },
  { id: "export", labelKey: "settings.export.title", subtitleKey: "settings.export.subtitle", group: "app", Icon: DownloadIcon, Panel: ExportTab },
  {
    id: "backup",
    labelKey: "settings.backup.title",
    subtitleKey: "settings.backup.subtitle",
    group: "app",
    Icon: FolderIcon,
    Panel: BackupTab,
    TitleExtra: BackupTitleHelp,
  },
  { id: "about", labelKey: "settings.about.title", subtitleKey: "settings.about.subtitle", group: "info", Icon: InfoIcon, Panel: AboutTab },
];

export function readStoredTab(): string {
  const stored = readLocal(SETTINGS_TAB_STORAGE_KEY);
  return settingsTabs.some((tab) => tab.id === stored) ? stored! : "general";
}

export function storeTab(id: string): void {
  writeLocal(SETTINGS_TAB_STORAGE_KEY, id);
}
