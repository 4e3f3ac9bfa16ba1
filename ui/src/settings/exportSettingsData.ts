// What the settings screen loads on every build for its export tab: the
// storage root and the export presets bundle (reloaded after a preset merge).
import { createContext, useContext, useEffect, useRef, useState } from "react";
import { invoke, listenWhileMounted } from "../bridge/bridge";
import type { ExportPresetsBundle } from "../records/exportPreset";

export interface ExportSettingsData {
  storagePath: string;
  // None while loading and after a failed load.
  bundle: ExportPresetsBundle | null;
  setBundle: (bundle: ExportPresetsBundle) => void;
}

export const ExportSettingsContext = createContext<ExportSettingsData | null>(null);

export function useExportSettings(): ExportSettingsData {
  const data = useContext(ExportSettingsContext);
  if (!data) throw new Error("useExportSettings must be used within SettingsScreen");
  return data;
}

async function loadBundle(): Promise<ExportPresetsBundle | null> {
  try {
    return await invoke("get_export_presets_bundle");
  } catch {
    return null;
  }
}

// `then` runs at the end of the loading strand, unless reading the storage
// root failed; `current` tells whether the screen is still shown.
export function useExportSettingsData(then?: (current: () => boolean) => Promise<void>): ExportSettingsData {
  const [storagePath, setStoragePath] = useState("");
  const [bundle, setBundle] = useState<ExportPresetsBundle | null>(null);
  const latestThen = useRef(then);
  latestThen.current = then;

  useEffect(() => {
    let current = true;
    (async () => {
      try {
        const root = await invoke("get_storage_path");
        if (!current) return;
        setStoragePath(typeof root === "string" ? root : "");
        const loaded = await loadBundle();
        if (!current) return;
        setBundle(loaded);
        await latestThen.current?.(() => current);
      } catch (error) {
        console.error("Failed to fetch settings:", error);
      }
    })();
    const stopMerge = listenWhileMounted("presets_merge_completed", () => {
      void loadBundle().then((loaded) => {
        if (current) setBundle(loaded);
      });
    });
    return () => {
      current = false;
      stopMerge();
    };
  }, []);

  return { storagePath, bundle, setBundle };
}
