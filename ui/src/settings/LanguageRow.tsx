import { useTranslation } from "react-i18next";
import { resolvedLanguage, setAppLanguage } from "../i18n/i18n";
import { appLanguages, isAppLanguage } from "../startup/preferences";
import { SettingRow } from "./SettingRow";

export function LanguageRow() {
  const { t } = useTranslation();
  return (
    <SettingRow label={<label htmlFor="settings-language">{t("settings.general.language")}</label>}>
      <select
        id="settings-language"
        value={resolvedLanguage()}
        onChange={(event) => {
          if (isAppLanguage(event.target.value)) setAppLanguage(event.target.value);
        }}
        className="rounded-lg border border-neutral-200 bg-white py-2 pr-9 pl-3 text-sm text-neutral-900 dark:border-neutral-700 dark:bg-neutral-950 dark:text-neutral-100"
      >
        {appLanguages.map((language) => (
          <option key={language.code} value={language.code}>
            {language.label}
          </option>
        ))}
      </select>
    </SettingRow>
  );
}
