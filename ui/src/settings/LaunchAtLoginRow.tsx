import { useTranslation } from "react-i18next";
import { SettingRow } from "./SettingRow";
import { useLaunchAtLogin } from "./useLaunchAtLogin";

export function LaunchAtLoginRow() {
  const { t } = useTranslation();
  const { supported, loaded, enabled, busy, failed, toggle } = useLaunchAtLogin();
  if (!supported || !loaded) return null;
  return (
    <SettingRow
      labelId="settings-launch-at-login"
      label={t("settings.general.launchAtLoginLabel")}
      hint={
        <>
          <p className="text-sm text-neutral-500 dark:text-neutral-400">{t("settings.general.launchAtLoginHint")}</p>
          {failed && (
            <p role="alert" className="mt-1 text-sm text-danger">
              {t("settings.general.launchAtLoginError")}
            </p>
          )}
        </>
      }
    >
      <button
        type="button"
        role="switch"
        aria-checked={enabled}
        aria-labelledby="settings-launch-at-login"
        disabled={busy}
        onClick={toggle}
        className={`relative inline-flex h-6 w-11 items-center rounded-full disabled:opacity-60 ${
          enabled ? "bg-accent-600" : "bg-neutral-200 dark:bg-neutral-700"
        }`}
      >
        <span className={`inline-block h-5 w-5 rounded-full bg-white shadow transition-transform ${enabled ? "translate-x-5.5" : "translate-x-0.5"}`} />
      </button>
    </SettingRow>
  );
}
