// Names shared by start-up and the screens that change these preferences.
export const APP_THEME_SETTING = "app_theme";
export const APP_LOCALE_SETTING = "app_locale";
export const LAUNCH_AT_LOGIN_SETTING = "launch_at_login_enabled";

export const THEME_STORAGE_KEY = "tesmora-theme";
export const LOCALE_STORAGE_KEY = "tesmora-locale";

export const appLanguages = [
  { code: "en", label: "English" },
  { code: "nl", label: "Nederlands" },
] as const;

export type AppLanguage = (typeof appLanguages)[number]["code"];

export const themeChoices = ["light", "dark", "system"] as const;
export type ThemeChoice = (typeof themeChoices)[number];

export function isAppLanguage(value: unknown): value is AppLanguage {
  return appLanguages.some((language) => language.code === value);
}

export function isThemeChoice(value: unknown): value is ThemeChoice {
  return themeChoices.includes(value as ThemeChoice);
}
