import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { PencilIcon } from "../icons/guideIcons";
import { ImageIcon } from "../icons/exportIcons";
import { TrashIcon } from "../icons/icons";
import { STANDARD_PRESET_ID, type ExportPreset } from "../records/exportPreset";
import { ColourSwatch } from "./ColourSwatch";
import { colourRows } from "./colourRows";
import { isRemoteTemplate, templatePreviewUrl } from "./templatePreviewUrl";

export interface PresetCardListProps {
  presets: ExportPreset[];
  activePresetId: string;
  storagePath: string;
  templatePreviewNonce: number;
  onSelectPreset: (id: string) => void;
  onEditPreset: (preset: ExportPreset) => void;
  onRequestDeletePreset: (preset: ExportPreset) => void;
}

function Thumbnail({ preset, url, name }: { preset: ExportPreset; url: string; name: string }) {
  const { t } = useTranslation();
  const [failedUrl, setFailedUrl] = useState<string | null>(null);
  useEffect(() => setFailedUrl(null), [url]);
  const frame = "flex min-h-[13rem] min-w-0 flex-[1.2] items-center justify-center rounded-xl bg-neutral-50 p-2 text-center text-xs text-neutral-500 dark:bg-neutral-800 dark:text-neutral-400";
  if (isRemoteTemplate(preset.pdfTemplatePath)) return <div className={frame}>{t("settings.export.presets.cardPreviewLoadFailed")}</div>;
  if (preset.pdfTemplatePath.trim() === "" || url === "") {
    return (
      <div className={`${frame} flex-col gap-2`}>
        <ImageIcon width={28} height={28} />
        {t("settings.export.presets.cardNoTemplatePreview")}
      </div>
    );
  }
  if (failedUrl === url) return <div className={frame}>{t("settings.export.presets.cardPreviewLoadFailed")}</div>;
  return (
    <div className={frame}>
      <img src={url} alt={t("settings.export.presets.cardTemplatePreviewAlt", { name })} onError={() => setFailedUrl(url)} className="max-h-52 max-w-full object-contain" />
    </div>
  );
}

// One card per preset; pressing a card makes its preset the active one. The
// columns follow the width the list has (beside the sidebar and the settings
// menu), not the window's: two from 560 px, three from 980 px.
export function PresetCardList(props: PresetCardListProps) {
  const { t } = useTranslation();
  const { presets, activePresetId, storagePath, templatePreviewNonce, onSelectPreset, onEditPreset, onRequestDeletePreset } = props;
  return (
    <div className="@container">
      <div className="grid grid-cols-1 gap-4 @min-[560px]:grid-cols-2 @min-[980px]:grid-cols-3">
        {presets.map((preset) => {
          const name = preset.id === STANDARD_PRESET_ID ? t("settings.export.presets.builtInDefaultName") : preset.name;
          const active = preset.id === activePresetId;
          const url = templatePreviewUrl(storagePath, preset.pdfTemplatePath, templatePreviewNonce);
          return (
            <div key={preset.id} data-testid="preset-card" data-preset-id={preset.id} className="@container/card relative">
              <button
                type="button"
                aria-pressed={active}
                aria-label={t("settings.export.presets.cardSelectAria", { name })}
                onClick={() => onSelectPreset(preset.id)}
                className={`absolute inset-0 rounded-2xl border bg-white text-left dark:bg-neutral-900 ${
                  active ? "border-transparent ring-2 ring-accent-500" : "border-neutral-200 hover:border-accent-300 dark:border-neutral-700"
                }`}
              />
              <div className="pointer-events-none relative flex flex-col gap-3 p-4">
                <div className="flex items-center gap-2">
                  <span data-testid="preset-name" className="min-w-0 flex-1 truncate font-semibold">{name}</span>
                  {active && (
                    <span className="rounded-full bg-accent-100 px-2 py-0.5 text-xs font-medium text-accent-800 dark:bg-accent-950 dark:text-accent-300">
                      {t("settings.export.presets.cardActiveBadge")}
                    </span>
                  )}
                  {preset.id !== STANDARD_PRESET_ID && (
                    <>
                      <button
                        type="button"
                        title={t("settings.export.presets.editActive")}
                        aria-label={t("settings.export.presets.cardEditPresetAria", { name })}
                        onClick={() => onEditPreset(preset)}
                        className="pointer-events-auto rounded-lg p-1.5 text-neutral-500 hover:bg-neutral-100 dark:hover:bg-neutral-800"
                      >
                        <PencilIcon width={16} height={16} />
                      </button>
                      <button
                        type="button"
                        title={t("settings.export.presets.deleteActive")}
                        aria-label={t("settings.export.presets.cardDeletePresetAria", { name })}
                        onClick={() => onRequestDeletePreset(preset)}
                        className="pointer-events-auto rounded-lg p-1.5 text-neutral-500 hover:bg-red-50 hover:text-danger-strong dark:hover:bg-red-950"
                      >
                        <TrashIcon width={16} height={16} />
                      </button>
                    </>
                  )}
                </div>
                {/* Side by side; stacked on a card too narrow for both. */}
                <div className="flex flex-col gap-3 @min-[320px]/card:flex-row">
                  <Thumbnail preset={preset} url={url} name={name} />
                  <ul className="flex min-w-0 flex-1 flex-col justify-center gap-2">
                    {colourRows.map(({ field, labelKey }) => (
                      <li key={field} className="flex items-center gap-2 text-xs">
                        <ColourSwatch field={field} colours={preset} />
                        <span className="min-w-0">
                          <span className="block break-words text-neutral-600 dark:text-neutral-300">{t(labelKey)}</span>
                          <span className="block truncate font-mono text-neutral-600 dark:text-neutral-400">{preset[field]}</span>
                        </span>
                      </li>
                    ))}
                  </ul>
                </div>
              </div>
            </div>
          );
        })}
      </div>
    </div>
  );
}
