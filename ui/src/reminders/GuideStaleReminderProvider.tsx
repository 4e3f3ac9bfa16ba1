import { createContext, useContext, type ReactNode } from "react";
import { clampStaleDays, parseStaleDays, parseStaleEnabled, STALE_DAYS_SETTING, STALE_ENABLED_SETTING } from "./reminderSettings";
import { useStoredSettings } from "./useStoredSettings";

export interface GuideStaleReminder {
  hydrated: boolean;
  guideStaleReminderEnabled: boolean;
  guideStaleThresholdDays: number;
  setGuideStaleReminderEnabled: (enabled: boolean) => Promise<void>;
  setGuideStaleThresholdDays: (days: number) => Promise<void>;
}

const GuideStaleReminderContext = createContext<GuideStaleReminder | null>(null);

interface Values {
  enabled: boolean;
  days: number;
}

const parse = ([enabled, days]: (string | null | undefined)[]): Values => ({
  enabled: parseStaleEnabled(enabled),
  days: parseStaleDays(days),
});

export function GuideStaleReminderProvider({ children }: { children: ReactNode }) {
  const { values, hydrated, change } = useStoredSettings([STALE_ENABLED_SETTING, STALE_DAYS_SETTING], parse);
  const value: GuideStaleReminder = {
    hydrated,
    guideStaleReminderEnabled: values.enabled,
    guideStaleThresholdDays: values.days,
    setGuideStaleReminderEnabled: (enabled) => change({ ...values, enabled }, STALE_ENABLED_SETTING, enabled ? "true" : "false"),
    setGuideStaleThresholdDays: (requested) => {
      const days = clampStaleDays(requested);
      return change({ ...values, days }, STALE_DAYS_SETTING, String(days));
    },
  };
  return <GuideStaleReminderContext.Provider value={value}>{children}</GuideStaleReminderContext.Provider>;
}

export function useGuideStaleReminder(): GuideStaleReminder {
  const value = useContext(GuideStaleReminderContext);
  if (!value) throw new Error("useGuideStaleReminder must be used within GuideStaleReminderProvider");
  return value;
}
