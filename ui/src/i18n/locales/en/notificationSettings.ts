// Settings → Notifications.
const notificationSettings = {
  title: "Notification Settings",
  subtitle: "Choose which in-app notices you get.",
  guideStaleLabel: "Stale guide reminders",
  guideStaleHint:
    "When enabled, guides whose last edit is older than the threshold can add an entry to the notifications bell (at most once every 7 days while they stay stale). Use this as a cue to reopen a guide and check that the screenshots and wording still match the live workflow.",
  guideStaleThreshold: "Treat a guide as “stale” after",
  guideStalePresetDays: "{{days}} days since last edit",
  guideStaleCheckNow: "Check now",
  guideStaleCheckNowRunning: "Checking…",
  guideStaleCheckAdded_one: "{{count}} stale guide was added to notifications.",
  guideStaleCheckAdded_other: "{{count}} stale guides were added to notifications.",
  guideStaleCheckNoStale: "No guides match your staleness threshold right now.",
  guideStaleCheckNoGuides: "There are no guides to scan.",
  guideStaleCheckBusy: "Another staleness scan is running. Try again in a moment.",
  guideStaleCheckError: "The scan failed. Try again once the library has finished loading.",
  collaborationNotifySharedLabel: "New shared guides",
  collaborationNotifySharedHint: "Notify me when a teammate shares a new guide in a team library.",
  collaborationNotifyUpdatedLabel: "Shared guide updates",
  collaborationNotifyUpdatedHint: "Notify me when a teammate updates a shared guide.",
  collaborationNotifyDeletedLabel: "Shared guide deletions",
  collaborationNotifyDeletedHint: "Notify me when a teammate removes a shared guide.",
  backupCompleteLabel: "Automatic backup completion",
  backupCompleteHint:
    "When enabled, finishing an automatic backup shows a short toast and adds an entry to the notifications bell. Turn off if you prefer a silent backup.",
};

export default notificationSettings;
