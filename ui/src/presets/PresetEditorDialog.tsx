import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { invoke } from "../bridge/bridge";
import { openFileDialog } from "../bridge/shellOps";
import { ImageIcon, PaletteIcon } from "../icons/exportIcons";
import { CloseIcon } from "../icons/icons";
import { ModalLayer } from "../modal/ModalLayer";
import { defaultPresetColors, STANDARD_PRESET_ID, type ExportPreset } from "../records/exportPreset";
import { stepImageUrl } from "../viewer/imageUrl";
import { ColourSwatch } from "./ColourSwatch";
import { colourRows } from "./colourRows";
import { clampTemplateMargins } from "./templateMargins";
import { isRemoteTemplate } from "./templatePreviewUrl";
import { TemplateMarginEditor } from "./TemplateMarginEditor";

export type PresetEditorMode = "create" | "edit";

export interface PresetEditorDialogProps {
  open: boolean;
  mode: PresetEditorMode;
  storagePath: string;
  initialPreset: ExportPreset;
  onClose: () => void;
  // Stores the finished preset; a failure keeps the dialog open.
  onCommit: (preset: ExportPreset) => Promise<void>;
}

const TEMPLATE_EXTENSIONS = ["pdf", "png", "jpg", "jpeg", "svg"];

function withClampedMargins(preset: ExportPreset): ExportPreset {
  const { header, footer } = clampTemplateMargins(preset.templateHeaderHeight, preset.templateFooterHeight);
  return { ...preset, templateHeaderHeight: header, templateFooterHeight: footer };
}

function TemplateCanvas({ preset, storagePath, stamp, onMarginsChange }: { preset: ExportPreset; storagePath: string; stamp: number; onMarginsChange: (h: number, f: number) => void }) {
  const { t } = useTranslation();
  const path = preset.pdfTemplatePath;
  const placeholder = (text: string) => (
    <div className="flex h-full flex-col items-center justify-center gap-3 rounded-xl bg-neutral-50 p-6 text-center text-sm text-neutral-500 dark:bg-neutral-800 dark:text-neutral-400">
      <ImageIcon width={36} height={36} />
      {text}
    </div>
  );
  if (path === "") return placeholder(t("settings.export.presets.canvasPlaceholder"));
  // A web address from a preset pack is never loaded.
  if (isRemoteTemplate(path)) return placeholder(t("settings.export.presets.cardPreviewLoadFailed"));
  const url = stepImageUrl(storagePath, path, stamp);
  if (url === null) return placeholder(t("settings.export.presets.cardPreviewLoadFailed"));
  return <TemplateMarginEditor imageUrl={url} headerHeight={preset.templateHeaderHeight} footerHeight={preset.templateFooterHeight} onMarginsChange={onMarginsChange} />;
}

// Creates or edits one preset: its template with the header and footer
// bands, its name and its four colours.
export function PresetEditorDialog({ open, mode, storagePath, initialPreset, onClose, onCommit }: PresetEditorDialogProps) {
  const { t } = useTranslation();
  const [draft, setDraft] = useState(() => withClampedMargins(initialPreset));
  const [stamp, setStamp] = useState(() => Date.now());
  const [uploading, setUploading] = useState(false);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    if (!open) return;
    setDraft(withClampedMargins(initialPreset));
    setStamp(Date.now());
  }, [open, initialPreset]);

  // The built-in preset is never edited here.
  const editingStandard = open && mode === "edit" && initialPreset.id === STANDARD_PRESET_ID;
  useEffect(() => {
    if (editingStandard) onClose();
  }, [editingStandard, onClose]);

  if (!open || editingStandard) return null;
  const hasTemplate = draft.pdfTemplatePath !== "";
  const change = (fields: Partial<ExportPreset>) => setDraft((d) => ({ ...d, ...fields }));

  const chooseTemplate = async () => {
    setUploading(true);
    try {
      const source = await openFileDialog({ filters: [{ name: t("settings.export.templateFilesFilter"), extensions: TEMPLATE_EXTENSIONS }] });
      if (source === null || source === undefined) return;
      const stored = await invoke("upload_pdf_template", { sourcePath: source, skipCommitToSettings: true });
      change({ pdfTemplatePath: stored });
      setStamp(Date.now());
    } catch (error) {
      console.error("Failed to upload export template:", error);
    } finally {
      setUploading(false);
    }
  };

  const save = async () => {
    setSaving(true);
    try {
      const name = draft.name.trim() === "" ? t("settings.export.presets.newPresetDefaultName") : draft.name.trim();
      await onCommit({ ...withClampedMargins(draft), name });
      onClose();
    } catch (error) {
      console.error("Failed to save export preset:", error);
    } finally {
      setSaving(false);
    }
  };

  const secondaryButton = "rounded-xl bg-neutral-100 px-4 py-2 text-sm font-medium text-neutral-800 hover:bg-neutral-200 disabled:opacity-50 dark:bg-neutral-800 dark:text-neutral-200 dark:hover:bg-neutral-700";
  return (
    <ModalLayer onBackdropClick={onClose} ariaLabelledby="preset-editor-title" zIndex={120} panelClassName="h-[95vh] w-[min(88rem,calc(100vw-0.75rem))]">
      <div className="relative flex h-full flex-col rounded-2xl bg-white text-neutral-900 shadow-xl dark:bg-neutral-900 dark:text-neutral-100">
        <button type="button" aria-label={t("common.cancel")} onClick={onClose} className="absolute top-3 right-3 rounded-lg p-1.5 text-neutral-500 hover:bg-neutral-100 dark:hover:bg-neutral-800">
          <CloseIcon />
        </button>
        <div className="border-b border-neutral-100 px-6 py-4 pr-12 dark:border-neutral-800">
          <h2 id="preset-editor-title" className="text-xl font-bold">
            {mode === "create" ? t("settings.export.presets.presetEditorTitleCreate") : t("settings.export.presets.presetEditorTitleEdit")}
          </h2>
          <p className="text-sm text-neutral-500 dark:text-neutral-400">
            {hasTemplate ? t("settings.export.templateMarginDescription") : t("settings.export.presets.editorSubtitleNoTemplate")}
          </p>
        </div>
        <div className="flex min-h-0 flex-1 flex-col gap-6 overflow-y-auto p-6 lg:flex-row lg:overflow-hidden">
          <div className="flex min-h-[42vh] w-full shrink-0 flex-col gap-3 lg:w-[min(640px,48vw)] xl:w-[min(700px,46vw)] lg:max-w-[760px]">
            <div className="min-h-0 flex-1">
              <TemplateCanvas
                preset={draft}
                storagePath={storagePath}
                stamp={stamp}
                onMarginsChange={(header, footer) => change({ templateHeaderHeight: header, templateFooterHeight: footer })}
              />
            </div>
            <div>
              <p className="text-sm font-medium">{t("settings.export.customPdfTemplate")}</p>
              <div className="mt-2 flex flex-wrap gap-2">
                <button type="button" disabled={uploading} onClick={() => void chooseTemplate()} className={secondaryButton}>
                  {uploading ? "..." : hasTemplate ? t("settings.export.changePdfTemplate") : t("settings.export.selectPdfTemplate")}
                </button>
                {hasTemplate && (
                  <button type="button" onClick={() => change({ pdfTemplatePath: "", templateHeaderHeight: 0, templateFooterHeight: 0 })} className={secondaryButton}>
                    {t("settings.export.removePdfTemplate")}
                  </button>
                )}
              </div>
              <p className="mt-2 text-xs whitespace-pre-line text-neutral-500 dark:text-neutral-400">{t("settings.export.pdfTemplateDescription")}</p>
            </div>
          </div>
          <div className="min-w-0 flex-1 lg:overflow-y-auto">
            <label htmlFor="preset-editor-name" className="block text-sm font-medium">
              {t("settings.export.presets.presetName")}
            </label>
            <input
              id="preset-editor-name"
              type="text"
              value={draft.name}
              onChange={(event) => change({ name: event.target.value })}
              className="mt-1.5 w-full rounded-xl border border-neutral-200 bg-white px-3 py-2 dark:border-neutral-700 dark:bg-neutral-800"
            />
            <hr className="my-6 border-neutral-100 dark:border-neutral-800" />
            <div className="flex items-center gap-2">
              <PaletteIcon className="text-accent-600" />
              <h3 className="flex-1 font-semibold">{t("settings.export.customColoring")}</h3>
              <button type="button" onClick={() => change({ ...defaultPresetColors })} className="text-sm font-medium text-accent-600 hover:underline">
                {t("settings.export.resetToDefault")}
              </button>
            </div>
            <div className="mt-4 flex flex-col gap-3">
              {colourRows.map(({ field, labelKey }) => (
                <div key={field} className="flex items-center gap-3 rounded-xl border border-neutral-100 p-3 dark:border-neutral-800">
                  <ColourSwatch field={field} colours={draft} />
                  <label htmlFor={`preset-colour-${field}`} className="flex-1 text-sm">
                    {t(labelKey)}
                  </label>
                  <input
                    type="color"
                    aria-label={t(labelKey)}
                    value={/^#[0-9a-f]{6}$/i.test(draft[field]) ? draft[field] : "#000000"}
                    onChange={(event) => change({ [field]: event.target.value })}
                    className="h-8 w-10 cursor-pointer rounded border border-neutral-200 dark:border-neutral-700"
                  />
                  <input
                    id={`preset-colour-${field}`}
                    type="text"
                    value={draft[field]}
                    onChange={(event) => change({ [field]: event.target.value })}
                    className="w-28 rounded-lg border border-neutral-200 bg-white px-2 py-1 font-mono text-sm dark:border-neutral-700 dark:bg-neutral-800"
                  />
                </div>
              ))}
            </div>
          </div>
        </div>
        <div className="flex justify-end gap-3 border-t border-neutral-100 px-6 py-4 dark:border-neutral-800">
          <button type="button" onClick={onClose} className={secondaryButton}>
            {t("common.cancel")}
          </button>
          <button type="button" disabled={saving} onClick={() => void save()} className="rounded-xl bg-accent-600 px-4 py-2 text-sm font-medium text-white hover:bg-accent-500 disabled:opacity-50">
            {t("settings.export.presets.savePreset")}
          </button>
        </div>
      </div>
    </ModalLayer>
  );
}
