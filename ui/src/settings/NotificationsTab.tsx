import { useState } from "react";
import { useTranslation } from "react-i18next";
import { useShallow } from "zustand/react/shallow";
import { useCollaborationSelect } from "../collaboration/CollaborationProvider";
import { RefreshIcon } from "../icons/icons";
import { describeError, errorText } from "../ipc/errorText";
import { useAppNotifications } from "../notifications/AppNotificationsProvider";
import { useBackupCompletionNotifications } from "../reminders/BackupCompletionNotificationsProvider";
import { useGuideStaleReminder } from "../reminders/GuideStaleReminderProvider";
import { staleThresholdChoices } from "../reminders/reminderSettings";
import { runGuideStaleCheck, type GuideStaleCheckResult } from "../reminders/runGuideStaleCheck";
import { SettingRow } from "./SettingRow";
import { Switch } from "./Switch";

const card = "rounded-xl border border-neutral-100 px-5 dark:border-neutral-800";
const hintClass = "text-sm text-neutral-500 dark:text-neutral-400";

function scanMessage(result: GuideStaleCheckResult, t: (key: string, values?: Record<string, unknown>) => string): string | null {
  switch (result.status) {
    case "appended":
      return t("settings.notifications.guideStaleCheckAdded", { count: result.staleCount });
    case "no_stale":
      return t("settings.notifications.guideStaleCheckNoStale");
    case "no_guides":
      return t("settings.notifications.guideStaleCheckNoGuides");
    case "busy":
      return t("settings.notifications.guideStaleCheckBusy");
    case "error":
      return t("settings.notifications.guideStaleCheckError");
    default:
      return null;
  }
}

// Settings → Notifications: which in-app notices the user gets, and a
// stale-guide scan on demand.
export function NotificationsTab() {
  const { t } = useTranslation();
  const reminder = useGuideStaleReminder();
  const backupNotices = useBackupCompletionNotifications();
  const collaboration = useCollaborationSelect(
    useShallow((s) => ({
      notifyShared: s.notifyShared,
      notifyUpdated: s.notifyUpdated,
      notifyDeleted: s.notifyDeleted,
      setNotifyShared: s.setNotifyShared,
      setNotifyUpdated: s.setNotifyUpdated,
      setNotifyDeleted: s.setNotifyDeleted,
    })),
  );
  const { appendGuideStaleReview } = useAppNotifications();
  const [error, setError] = useState<string | null>(null);
  const [scanResult, setScanResult] = useState<string | null>(null);
  const [checkRunning, setCheckRunning] = useState(false);
  const reminderLive = reminder.hydrated && reminder.guideStaleReminderEnabled;

  const report = (failure: unknown) => setError(errorText(failure));

  const toggleReminder = () => {
    setError(null);
    const next = !reminder.guideStaleReminderEnabled;
    if (!next) setScanResult(null);
    reminder.setGuideStaleReminderEnabled(next).catch(report);
  };

  const chooseThreshold = (value: string) => {
    setError(null);
    const days = Number.parseInt(value, 10);
    if (Number.isNaN(days)) return;
    reminder.setGuideStaleThresholdDays(days).catch(report);
  };

  const checkNow = async () => {
    if (!reminderLive || checkRunning) return;
    setError(null);
    setScanResult(null);
    setCheckRunning(true);
    try {
      const result = await runGuideStaleCheck({
        bypassCooldown: true,
        thresholdDays: reminder.guideStaleThresholdDays,
        appendGuideStaleReview,
      });
      setScanResult(scanMessage(result, t));
    } finally {
      setCheckRunning(false);
    }
  };

  const toggleBackupNotices = () => {
    setError(null);
    backupNotices.setBackupCompletionNotificationsEnabled(!backupNotices.backupCompletionNotificationsEnabled).catch(report);
  };

  // A failed write is logged by the provider; the switch stays as it was.
  const teamRows = [
    { id: "shared", checked: collaboration.notifyShared, set: collaboration.setNotifyShared, key: "collaborationNotifyShared" },
    { id: "updated", checked: collaboration.notifyUpdated, set: collaboration.setNotifyUpdated, key: "collaborationNotifyUpdated" },
    { id: "deleted", checked: collaboration.notifyDeleted, set: collaboration.setNotifyDeleted, key: "collaborationNotifyDeleted" },
  ];

  return (
    <div className="space-y-6">
      {error !== null && (
        <p role="alert" className="text-sm whitespace-pre-line text-danger">
          {describeError(error, t)}
        </p>
      )}
      <div className={card} data-testid="stale-reminder-card">
        <SettingRow
          labelId="settings-guide-stale"
          label={t("settings.notifications.guideStaleLabel")}
          hint={<p className={hintClass}>{t("settings.notifications.guideStaleHint")}</p>}
        >
          <Switch checked={reminder.guideStaleReminderEnabled} onToggle={toggleReminder} disabled={!reminder.hydrated} labelledBy="settings-guide-stale" />
        </SettingRow>
        <div className={`border-b border-neutral-100 py-4 dark:border-neutral-800 ${reminderLive ? "" : "pointer-events-none opacity-50"}`}>
          <label htmlFor="guide-stale-threshold-days" className="block text-sm font-medium">
            {t("settings.notifications.guideStaleThreshold")}
          </label>
          <select
            id="guide-stale-threshold-days"
            value={reminder.guideStaleThresholdDays}
            disabled={!reminderLive}
            onChange={(event) => chooseThreshold(event.target.value)}
            className="mt-2 rounded-lg border border-neutral-200 bg-white py-2 pr-9 pl-3 text-sm dark:border-neutral-700 dark:bg-neutral-900"
          >
            {staleThresholdChoices(reminder.guideStaleThresholdDays).map((days) => (
              <option key={days} value={days}>
                {t("settings.notifications.guideStalePresetDays", { days })}
              </option>
            ))}
          </select>
        </div>
        <div className="py-4">
          <button
            type="button"
            onClick={() => void checkNow()}
            disabled={checkRunning || !reminderLive}
            className="inline-flex items-center gap-2 rounded-lg border border-neutral-200 px-3 py-2 text-sm font-medium hover:bg-neutral-100 disabled:opacity-50 dark:border-neutral-700 dark:hover:bg-neutral-800"
          >
            <RefreshIcon width={16} height={16} className={checkRunning ? "animate-spin" : ""} />
            {checkRunning ? t("settings.notifications.guideStaleCheckNowRunning") : t("settings.notifications.guideStaleCheckNow")}
          </button>
          {scanResult !== null && (
            <p role="status" className="mt-2 text-sm text-neutral-600 dark:text-neutral-300">
              {scanResult}
            </p>
          )}
        </div>
      </div>
      <div className={card} data-testid="team-notices-card">
        {teamRows.map((row) => (
          <SettingRow
            key={row.id}
            labelId={`settings-notify-${row.id}`}
            label={t(`settings.notifications.${row.key}Label`)}
            hint={<p className={hintClass}>{t(`settings.notifications.${row.key}Hint`)}</p>}
          >
            <Switch checked={row.checked} onToggle={() => row.set(!row.checked).catch(() => {})} labelledBy={`settings-notify-${row.id}`} />
          </SettingRow>
        ))}
      </div>
      <div className={card} data-testid="backup-notice-card">
        <SettingRow
          labelId="settings-backup-notice"
          label={t("settings.notifications.backupCompleteLabel")}
          hint={<p className={hintClass}>{t("settings.notifications.backupCompleteHint")}</p>}
        >
          <Switch
            checked={backupNotices.backupCompletionNotificationsEnabled}
            onToggle={toggleBackupNotices}
            disabled={!backupNotices.hydrated}
            labelledBy="settings-backup-notice"
          />
        </SettingRow>
      </div>
    </div>
  );
}
