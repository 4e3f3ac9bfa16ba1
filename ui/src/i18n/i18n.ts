// The translation module: English and Dutch tables, English as fallback,
// "_zero"/"_one"/"_other" plural keys and "{{name}}" placeholders. Values are
// inserted unescaped because the page renders every text as plain text.
import i18next from "i18next";
import { initReactI18next } from "react-i18next";
import en from "./locales/en";
import nl from "./locales/nl";
import { invoke } from "../bridge/bridge";
import { invokeWithRetry } from "../ipc/invokeWithRetry";
import {
  APP_LOCALE_SETTING,
  LOCALE_STORAGE_KEY,
  isAppLanguage,
  type AppLanguage,
} from "../startup/preferences";
import { readLocal, writeLocal } from "../startup/localStore";

export const translationTables = { en, nl } as const;

function initialLanguage(): AppLanguage {
  const stored = readLocal(LOCALE_STORAGE_KEY);
  return isAppLanguage(stored) ? stored : "en";
}

export const i18n = i18next.createInstance();

i18n.on("languageChanged", (language) => {
  document.documentElement.lang = language;
});

void i18n.use(initReactI18next).init({
  resources: { en: { translation: en }, nl: { translation: nl } },
  lng: initialLanguage(),
  fallbackLng: "en",
  initAsync: false,
  returnEmptyString: true,
  interpolation: { escapeValue: false, skipOnVariables: true },
  react: { useSuspense: false },
});

export function resolvedLanguage(): AppLanguage {
  const language = i18n.resolvedLanguage ?? i18n.language;
  return isAppLanguage(language) ? language : "en";
}

export function setAppLanguage(code: AppLanguage): void {
  void i18n.changeLanguage(code);
  writeLocal(LOCALE_STORAGE_KEY, code);
  invokeWithRetry(() => invoke("set_setting", { key: APP_LOCALE_SETTING, value: code })).catch(() => {
    // The next start reconciles the setting from local storage.
  });
}
