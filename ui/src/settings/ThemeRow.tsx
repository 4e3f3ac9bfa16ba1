import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { MonitorIcon, MoonIcon, SunIcon } from "../icons/icons";
import { isThemeChoice, type ThemeChoice } from "../startup/preferences";
import { applyTheme, setThemeChoice, storedThemeChoice } from "../theme/theme";
import { SettingRow } from "./SettingRow";

const options = [
  { choice: "light", key: "settings.general.themeLight", Icon: SunIcon },
  { choice: "dark", key: "settings.general.themeDark", Icon: MoonIcon },
  { choice: "system", key: "settings.general.themeSystem", Icon: MonitorIcon },
] as const;

function initialChoice(): ThemeChoice {
  const stored = storedThemeChoice();
  return isThemeChoice(stored) ? stored : "system";
}

// Following the system's preference while the choice is "system" is the
// root's listener; this row applies and stores the choice.
export function ThemeRow() {
  const { t } = useTranslation();
  const [choice, setChoice] = useState(initialChoice);
  useEffect(() => applyTheme(choice), [choice]);
  return (
    <SettingRow label={<span id="settings-theme">{t("settings.general.theme")}</span>}>
      <div role="group" aria-labelledby="settings-theme" className="flex gap-2">
        {options.map(({ choice: option, key, Icon }) => (
          <button
            key={option}
            type="button"
            aria-pressed={choice === option}
            onClick={() => {
              setChoice(option);
              setThemeChoice(option);
            }}
            className={`flex items-center gap-2 rounded-lg border px-3 py-2 text-sm font-medium ${
              choice === option
                ? "border-accent-600 bg-accent-50 text-accent-800 dark:bg-accent-950 dark:text-accent-300"
                : "border-neutral-200 text-neutral-700 hover:bg-neutral-100 dark:border-neutral-700 dark:text-neutral-300 dark:hover:bg-neutral-800"
            }`}
          >
            <Icon width={16} height={16} />
            {t(key)}
          </button>
        ))}
      </div>
    </SettingRow>
  );
}
