import { useTranslation } from "react-i18next";
import { InfoTip } from "../../shared/InfoTip";

// The information button beside the Backup tab's title.
export function BackupTitleHelp() {
  const { t } = useTranslation();
  return <InfoTip label={t("settings.backup.disclosureHelpAria")} title={t("settings.backup.disclosureHelpTitle")} text={t("settings.backup.disclosure")} />;
}
