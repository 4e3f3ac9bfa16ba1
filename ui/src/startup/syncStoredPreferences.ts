// Brings the stored theme and language into line with the settings table
// before anything is drawn. The settings table wins when it holds a valid
// value; otherwise the local value (or the default) is written to it.
import { readSetting, writeSetting as storeSetting } from "../ipc/settings";
import {
  APP_LOCALE_SETTING,
  APP_THEME_SETTING,
  LOCALE_STORAGE_KEY,
  THEME_STORAGE_KEY,
  isAppLanguage,
  isThemeChoice,
} from "./preferences";
import { readLocal, writeLocal } from "./localStore";

function writeSetting(key: string, value: string): void {
  storeSetting(key, value).catch(() => {});
}

function isBlank(value: string | null): value is null {
  return value === null || value.trim() === "";
}

function reconcileTheme(setting: string | null): void {
  if (!isBlank(setting)) {
    // A setting that names no theme is left as it is, everywhere.
    const value = setting.trim();
    if (isThemeChoice(value)) writeLocal(THEME_STORAGE_KEY, value);
    return;
  }
  const local = readLocal(THEME_STORAGE_KEY);
  if (isThemeChoice(local)) {
    writeSetting(APP_THEME_SETTING, local);
    return;
  }
  writeLocal(THEME_STORAGE_KEY, "system");
  writeSetting(APP_THEME_SETTING, "system");
}

function reconcileLocale(setting: string | null): void {
  const value = setting?.trim() ?? "";
  if (isAppLanguage(value)) {
    writeLocal(LOCALE_STORAGE_KEY, value);
    return;
  }
  const local = readLocal(LOCALE_STORAGE_KEY);
  if (isAppLanguage(local)) {
    writeSetting(APP_LOCALE_SETTING, local);
    return;
  }
  writeLocal(LOCALE_STORAGE_KEY, "en");
  writeSetting(APP_LOCALE_SETTING, "en");
}

// Never fails: a failed read leaves local storage as it is.
export async function syncStoredPreferences(): Promise<void> {
  let theme: string | null;
  let locale: string | null;
  try {
    [theme, locale] = await Promise.all([readSetting(APP_THEME_SETTING), readSetting(APP_LOCALE_SETTING)]);
  } catch {
    return;
  }
  reconcileTheme(typeof theme === "string" ? theme : null);
  reconcileLocale(typeof locale === "string" ? locale : null);
}
