import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { appVersion } from "../bridge/shellOps";
import { useAppNotifications } from "../notifications/AppNotificationsProvider";
import { siteLinks } from "../shared/siteLinks";
import { UpdateContext, type AvailableUpdate, type UpdateApi } from "./updateContext";
import { parseUpdaterManifest, type ParsedManifest } from "./parseUpdaterManifest";
import { UpdatePrompt, type PromptLine } from "./UpdatePrompt";
import { checkWithService, downloadAndInstall, fetchUpdaterManifest, manifestUrl } from "./updaterService";

async function readManifest(): Promise<ParsedManifest | null> {
  try {
    return parseUpdaterManifest(await fetchUpdaterManifest(await manifestUrl()));
  } catch {
    return null;
  }
}

// What the core said of a failed call: its text, or an Error's message.
function failureText(failure: unknown): string | undefined {
  const text = typeof failure === "string" ? failure : failure instanceof Error ? failure.message : "";
  return text.trim() ? text.trim() : undefined;
}

// The waiting update, its check (once at start, and on demand from the About
// tab), its install by the shell's updater service, and the prompt.
export function UpdateProvider({ children }: { children: ReactNode }) {
  const { appendUpdateAvailable } = useAppNotifications();
  const [available, setAvailable] = useState<AvailableUpdate | null>(null);
  const [promptOpen, setPromptOpen] = useState(false);
  const [installing, setInstalling] = useState(false);
  const [progress, setProgress] = useState<PromptLine | null>(null);
  const [error, setError] = useState<PromptLine | null>(null);
  const installingRef = useRef(false);
  const startupChecked = useRef(false);

  const offer = useCallback(
    (version: string, releasedAt: string | null): AvailableUpdate => {
      const update = { version, releaseNotesUrl: siteLinks.changelog, releasedAt };
      setAvailable(update);
      setPromptOpen(true);
      // A check that found a release succeeded: an earlier check's failure
      // no longer stands (an install's own line stays while it runs).
      if (!installingRef.current) setError(null);
      appendUpdateAvailable(version, { releaseNotesUrl: update.releaseNotesUrl, releasedAt: releasedAt ?? undefined });
      return update;
    },
    [appendUpdateAvailable],
  );

  const checkForUpdates = useCallback<UpdateApi["checkForUpdates"]>(
    async ({ source = "manual" } = {}) => {
      try {
        const running = await appVersion();
        const manifest = await readManifest();
        if (manifest) return manifest.version === running ? null : offer(manifest.version, manifest.releasedAt);
        const found = await checkWithService();
        if (!found) return null;
        return offer(found.version, found.date?.trim() ? found.date.trim() : null);
      } catch (failure) {
        if (source !== "manual") return null;
        setError({ key: "settings.about.updateError" });
        throw failure;
      }
    },
    [offer],
  );

  const install = useCallback(async () => {
    if (installingRef.current) return;
    installingRef.current = true;
    setInstalling(true);
    setError(null);
    setProgress(null);
    try {
      const update = await checkWithService();
      if (!update) {
        setError({ key: "common.updateFailed" });
        return;
      }
      let received = 0;
      let total = 0;
      await downloadAndInstall(update.version, (event) => {
        if (event.event === "Started") {
          const length = event.data?.contentLength;
          received = 0;
          total = typeof length === "number" && length > 0 ? length : 0;
          setProgress({ key: "common.updateDownloading", params: { percent: 0 } });
        } else if (event.event === "Progress") {
          const chunk = event.data?.chunkLength;
          received += typeof chunk === "number" && chunk > 0 ? chunk : 0;
          if (total > 0) {
            const percent = Math.min(100, Math.max(0, Math.round((received / total) * 100)));
            setProgress({ key: "common.updateDownloading", params: { percent } });
          } else {
            setProgress({ key: "common.updateDownloadingNoPct" });
          }
        } else if (event.event === "Finished") {
          setProgress({ key: "common.updateDownloaded" });
        }
      });
      setProgress({ key: "common.updateInstalledHint" });
    } catch (failure) {
      console.error("Update install failed:", failure);
      // No download line stays over a failure; the core's reason goes under
      // the failure line.
      setProgress(null);
      setError({ key: "common.updateFailed", detail: failureText(failure) });
    } finally {
      installingRef.current = false;
      setInstalling(false);
    }
  }, []);

  const installUpdate = useCallback<UpdateApi["installUpdate"]>(async () => {
    if (installingRef.current) return { started: false };
    setPromptOpen(true);
    void install();
    return { started: true };
  }, [install]);

  useEffect(() => {
    if (startupChecked.current) return;
    startupChecked.current = true;
    void checkForUpdates({ source: "startup" });
  }, [checkForUpdates]);

  const api = useMemo<UpdateApi>(() => ({ available, checkForUpdates, installUpdate }), [available, checkForUpdates, installUpdate]);
  return (
    <UpdateContext.Provider value={api}>
      {children}
      {available && promptOpen && (
        <UpdatePrompt
          update={available}
          installing={installing}
          progress={progress}
          error={error}
          onInstall={() => void install()}
          onClose={() => setPromptOpen(false)}
        />
      )}
    </UpdateContext.Provider>
  );
}
