import type { GuideAvailability } from "../collaboration/CollaborationProvider";

const REASON_KEYS: Record<string, string> = {
  network_offline: "settings.collaboration.unavailableNetworkOffline",
  library_offline: "settings.collaboration.unavailableOffline",
  library_not_ready: "settings.collaboration.unavailableNotReady",
  content_missing: "settings.collaboration.unavailableMissing",
  content_not_synced: "settings.collaboration.unavailableNotSynced",
  content_outdated: "settings.collaboration.unavailableOutdated",
  content_damaged: "settings.collaboration.unavailableDamaged",
};

// The reason a shared guide cannot be edited yet, as the row shows it.
export function availabilityReasonKey(reason: string | undefined): string {
  return (reason && REASON_KEYS[reason]) || "settings.collaboration.unavailableRowTitle";
}

export function unavailableRowTitle(record: GuideAvailability | undefined, t: (key: string) => string): string {
  const reason = t(availabilityReasonKey(record?.reason));
  if (record?.reason === "content_damaged" && record.damaged_file) return `${reason} — ${record.damaged_file}`;
  if (record && typeof record.cache_version === "number" && typeof record.disk_version === "number") {
    return `${reason} — Cache v${record.cache_version} · Cloud v${record.disk_version}`;
  }
  return reason;
}
