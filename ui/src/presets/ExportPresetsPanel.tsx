import { useCallback, useState } from "react";
import { useTranslation } from "react-i18next";
import { invoke } from "../bridge/bridge";
import { HelpIcon } from "../icons/exportIcons";
import { PlusIcon } from "../icons/guideIcons";
import { invokeWithRetry } from "../ipc/invokeWithRetry";
import { ConfirmModal } from "../modal/ConfirmModal";
import { STANDARD_PRESET_ID, type ExportPreset, type ExportPresetsBundle } from "../records/exportPreset";
import { newPreset } from "./newPreset";
import { PresetCardList } from "./PresetCardList";
import { PresetEditorDialog, type PresetEditorMode } from "./PresetEditorDialog";
import { withCommittedPreset, withoutPreset } from "./presetBundleChanges";

export interface ExportPresetsPanelProps {
  storagePath: string;
  bundle: ExportPresetsBundle | null;
  setBundle: (bundle: ExportPresetsBundle) => void;
}

function HelpTip() {
  const { t } = useTranslation();
  const [shown, setShown] = useState(false);
  return (
    <div
      className="relative"
      onMouseEnter={() => setShown(true)}
      onMouseLeave={() => setShown(false)}
      onFocus={() => setShown(true)}
      onBlur={() => setShown(false)}
    >
      <button type="button" aria-label={t("settings.export.presetsHelpAria")} className="rounded-full p-1 text-neutral-500 hover:bg-neutral-100 dark:hover:bg-neutral-800">
        <HelpIcon width={18} height={18} />
      </button>
      {shown && (
        <div
          role="tooltip"
          className="absolute top-full left-0 z-20 mt-1 max-h-[min(70vh,24rem)] w-max max-w-[22rem] overflow-y-auto rounded-xl border border-neutral-200 bg-white p-3 text-sm whitespace-pre-line text-neutral-700 shadow-lg select-text dark:border-neutral-700 dark:bg-neutral-900 dark:text-neutral-200"
        >
          <p className="font-semibold">{t("settings.export.presets.sectionTitle")}</p>
          <p className="mt-1">{t("settings.export.presets.description")}</p>
          <p className="mt-3">{t("settings.export.presets.cardsHint")}</p>
        </div>
      )}
    </div>
  );
}

// Settings → Export: every preset as a card, the active one marked; presets
// are created, edited and deleted here, the built-in one only chosen.
export function ExportPresetsPanel({ storagePath, bundle, setBundle }: ExportPresetsPanelProps) {
  const { t } = useTranslation();
  const [mode, setMode] = useState<PresetEditorMode>("create");
  const [initialPreset, setInitialPreset] = useState<ExportPreset | null>(null);
  const [pendingDeletion, setPendingDeletion] = useState<ExportPreset | null>(null);
  const [templatePreviewNonce, setTemplatePreviewNonce] = useState(0);
  const closeEditor = useCallback(() => setInitialPreset(null), []);

  const selectPreset = async (id: string) => {
    if (!bundle || id === bundle.activePresetId) return;
    try {
      setBundle(await invoke("select_export_preset", { presetId: id }));
    } catch (error) {
      console.error("Failed to switch export preset:", error);
    }
  };

  const store = async (next: ExportPresetsBundle) => {
    await invokeWithRetry(() => invoke("save_export_presets_bundle", { bundle: next }));
    setBundle(next);
    setTemplatePreviewNonce((n) => n + 1);
  };

  // Without a loaded bundle there is nothing to add the preset to: the save
  // fails, so the editor stays open with what the user entered.
  const commit = async (preset: ExportPreset) => {
    if (!bundle) throw new Error("Export presets are not loaded");
    await store(withCommittedPreset(bundle, preset, mode));
  };

  const confirmDeletion = async () => {
    const pending = pendingDeletion;
    try {
      if (bundle && pending && pending.id !== STANDARD_PRESET_ID) await store(withoutPreset(bundle, pending.id));
    } catch (error) {
      console.error("Failed to delete preset:", error);
    } finally {
      setPendingDeletion(null);
    }
  };

  return (
    <div>
      <div className="flex items-center gap-3">
        <button
          type="button"
          onClick={() => {
            setMode("create");
            setInitialPreset(newPreset(t("settings.export.presets.newPresetDefaultName")));
          }}
          className="inline-flex items-center gap-2 rounded-xl bg-accent-600 px-4 py-2 text-sm font-semibold text-white hover:bg-accent-500"
        >
          <PlusIcon width={16} height={16} />
          {t("settings.export.presets.createNew")}
        </button>
        <HelpTip />
      </div>
      <div className="mt-6">
        {bundle ? (
          <PresetCardList
            presets={bundle.presets}
            activePresetId={bundle.activePresetId}
            storagePath={storagePath}
            templatePreviewNonce={templatePreviewNonce}
            onSelectPreset={(id) => void selectPreset(id)}
            onEditPreset={(preset) => {
              if (preset.id === STANDARD_PRESET_ID) return;
              setMode("edit");
              setInitialPreset({ ...preset });
            }}
            onRequestDeletePreset={setPendingDeletion}
          />
        ) : (
          <p className="text-sm text-neutral-500 dark:text-neutral-400">{t("settings.export.presets.loading")}</p>
        )}
      </div>
      {initialPreset && (
        <PresetEditorDialog open mode={mode} storagePath={storagePath} initialPreset={initialPreset} onClose={closeEditor} onCommit={commit} />
      )}
      <ConfirmModal
        isOpen={pendingDeletion !== null}
        title={t("settings.export.presets.confirmDeleteTitle")}
        message={t("settings.export.presets.confirmDeleteMessage", { name: pendingDeletion?.name ?? "" })}
        confirmLabel={t("settings.export.presets.confirmDeleteContinue")}
        cancelLabel={t("common.cancel")}
        onConfirm={() => void confirmDeletion()}
        onCancel={() => setPendingDeletion(null)}
        isDanger
      />
    </div>
  );
}
