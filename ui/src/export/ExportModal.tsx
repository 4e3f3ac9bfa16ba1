import type { ComponentType } from "react";
import { useTranslation } from "react-i18next";
import { CodeIcon, DocumentIcon, HashIcon, WordIcon } from "../icons/exportIcons";
import type { IconProps } from "../icons/icons";
import { plainText } from "../links/plainText";
import { DialogCloseButton } from "../modal/DialogCloseButton";
import { ModalLayer } from "../modal/ModalLayer";
import type { ExportPreset } from "../records/exportPreset";
import { exportFormats, type ExportFormat } from "./exportFormats";

export interface ExportModalProps {
  isOpen: boolean;
  onClose: () => void;
  onSelect: (format: ExportFormat) => void;
  projectTitle: string;
  headerTitle?: string;
  headerSubtitle?: string;
  exportPresets?: ExportPreset[];
  selectedExportPresetId?: string;
  onExportPresetChange?: (presetId: string) => void;
}

const formatIcons: Record<ExportFormat, ComponentType<IconProps>> = {
  pdf: DocumentIcon,
  markdown: HashIcon,
  html: CodeIcon,
  docx: WordIcon,
};

// Picks the format of an export and, when presets are given, the preset
// whose branding this one export uses. The caller closes it.
export function ExportModal(props: ExportModalProps) {
  const { t } = useTranslation();
  const { isOpen, onClose, onSelect, projectTitle, headerTitle, headerSubtitle, exportPresets, selectedExportPresetId, onExportPresetChange } = props;
  if (!isOpen) return null;
  const shownTitle = plainText(projectTitle);
  const subtitle = headerSubtitle ?? (shownTitle.trim() !== "" ? shownTitle : t("exportModal.emDash"));
  const showPresets = exportPresets !== undefined && exportPresets.length > 0 && selectedExportPresetId !== undefined && onExportPresetChange !== undefined;
  return (
    <ModalLayer onBackdropClick={onClose} ariaLabelledby="export-modal-title" panelClassName="w-full max-w-[448px]">
      <div className="relative max-h-[90vh] overflow-y-auto rounded-2xl bg-white p-6 text-neutral-900 shadow-xl dark:bg-neutral-900 dark:text-neutral-100">
        <DialogCloseButton onClick={onClose} />
        <h2 id="export-modal-title" className="pr-8 text-xl font-bold">
          {headerTitle ?? t("exportModal.defaultTitle")}
        </h2>
        <p className="mt-1 truncate text-sm text-neutral-500 dark:text-neutral-400">{subtitle}</p>
        {showPresets && (
          <div className="mt-5">
            <label htmlFor="export-modal-preset" className="block text-sm font-medium">
              {t("exportModal.presetLabel")}
            </label>
            <select
              id="export-modal-preset"
              value={selectedExportPresetId}
              onChange={(event) => onExportPresetChange(event.target.value)}
              className="mt-1.5 w-full rounded-xl border border-neutral-200 bg-white py-2 pr-9 pl-3 text-sm text-neutral-900 dark:border-neutral-700 dark:bg-neutral-800 dark:text-neutral-100"
            >
              {exportPresets.map((preset) => (
                <option key={preset.id} value={preset.id}>
                  {preset.name}
                </option>
              ))}
            </select>
            <p className="mt-1.5 text-xs text-neutral-500 dark:text-neutral-400">{t("exportModal.presetHint")}</p>
          </div>
        )}
        <div className="mt-5 flex flex-col gap-2">
          {exportFormats.map(({ format, nameKey, descriptionKey }) => {
            const FormatIcon = formatIcons[format];
            return (
              <button
                key={format}
                type="button"
                data-format={format}
                onClick={() => onSelect(format)}
                className="flex items-center gap-3 rounded-xl border border-neutral-200 p-3 text-left hover:border-accent-400 hover:bg-accent-50 dark:border-neutral-700 dark:hover:bg-accent-950"
              >
                <span className="flex h-10 w-10 shrink-0 items-center justify-center rounded-lg bg-accent-100 text-accent-700 dark:bg-accent-950 dark:text-accent-300">
                  <FormatIcon />
                </span>
                <span>
                  <span className="block font-semibold">{t(nameKey)}</span>
                  <span className="block text-xs text-neutral-500 dark:text-neutral-400">{t(descriptionKey)}</span>
                </span>
              </button>
            );
          })}
        </div>
        <div className="mt-5 flex justify-end">
          <button
            type="button"
            onClick={onClose}
            className="rounded-xl bg-neutral-100 px-4 py-2 text-sm font-medium text-neutral-800 hover:bg-neutral-200 dark:bg-neutral-800 dark:text-neutral-200 dark:hover:bg-neutral-700"
          >
            {t("common.cancel")}
          </button>
        </div>
      </div>
    </ModalLayer>
  );
}
