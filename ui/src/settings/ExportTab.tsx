import { ExportPresetsPanel } from "../presets/ExportPresetsPanel";
import { useExportSettings } from "./exportSettingsData";

export function ExportTab() {
  const { storagePath, bundle, setBundle } = useExportSettings();
  return <ExportPresetsPanel storagePath={storagePath} bundle={bundle} setBundle={setBundle} />;
}
