import { useEffect, useRef } from "react";
import { useAppNotifications } from "../notifications/AppNotificationsProvider";
import { useGuideStaleReminder } from "./GuideStaleReminderProvider";
import { runGuideStaleCheck } from "./runGuideStaleCheck";

// Runs the automatic stale-guide scan once the settings are read, whenever
// they change, and each time the window's document becomes visible again;
// the 7-day cooldown keeps these to one notification a week. Draws nothing.
export function GuideStaleReminderRunner() {
  const { hydrated, guideStaleReminderEnabled, guideStaleThresholdDays } = useGuideStaleReminder();
  const { appendGuideStaleReview } = useAppNotifications();
  const append = useRef(appendGuideStaleReview);
  append.current = appendGuideStaleReview;

  useEffect(() => {
    if (!hydrated || !guideStaleReminderEnabled) return;
    const run = () =>
      void runGuideStaleCheck({
        thresholdDays: guideStaleThresholdDays,
        bypassCooldown: false,
        appendGuideStaleReview: (input) => append.current(input),
      });
    run();
    const onVisibility = () => {
      if (document.visibilityState === "visible") run();
    };
    document.addEventListener("visibilitychange", onVisibility);
    return () => document.removeEventListener("visibilitychange", onVisibility);
  }, [hydrated, guideStaleReminderEnabled, guideStaleThresholdDays]);

  return null;
}
