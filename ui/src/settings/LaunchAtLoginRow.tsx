import { useTranslation } from "react-i18next";
import { SettingRow } from "./SettingRow";
import { Switch } from "./Switch";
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
      <Switch checked={enabled} onToggle={toggle} disabled={busy} labelledBy="settings-launch-at-login" />
    </SettingRow>
  );
}
