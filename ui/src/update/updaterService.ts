// The shell's updater service and the manifest the page fetches through the
// core: both read the document the setting `updater_endpoint` names, else
// the maker's.
import { invoke, listen } from "../bridge/bridge";
import { readSetting } from "../ipc/settings";
import { siteLinks } from "../shared/siteLinks";

export interface ServiceUpdate {
  version: string;
  date: string | null;
}

// "Started" {contentLength}, "Progress" {chunkLength}, "Finished"; the
// values as the service sent them, checked where they are read.
export interface DownloadEvent {
  event: string;
  data?: { contentLength?: unknown; chunkLength?: unknown };
}

export async function manifestUrl(): Promise<string> {
  const configured = await readSetting("updater_endpoint");
  return configured?.trim() ? configured.trim() : siteLinks.updateManifest;
}

export function fetchUpdaterManifest(url: string): Promise<unknown> {
  return invoke("fetch_updater_manifest", { url });
}

// The service's check, accepting a version lower than the running one.
export async function checkWithService(): Promise<ServiceUpdate | null> {
  const found = await invoke("plugin:updater|check", { allowDowngrades: true });
  if (!found || typeof found.version !== "string") return null;
  return { version: found.version, date: typeof found.date === "string" ? found.date : null };
}

// Downloads and installs that release, passing on the service's progress.
export async function downloadAndInstall(version: string, onEvent: (event: DownloadEvent) => void): Promise<void> {
  const stop = await listen("updater-progress", (payload) => {
    if (payload !== null && typeof payload === "object" && typeof (payload as { event?: unknown }).event === "string") {
      onEvent(payload as DownloadEvent);
    }
  });
  try {
    await invoke("plugin:updater|download_and_install", { version });
  } finally {
    stop();
  }
}
