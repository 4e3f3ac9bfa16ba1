import { useEffect, useState, type ComponentType, type SVGProps } from "react";
import { useTranslation } from "react-i18next";
import { invoke } from "../../bridge/bridge";
import { PaletteIcon } from "../../icons/exportIcons";
import { GuidesIcon, RefreshIcon, WarningIcon } from "../../icons/icons";
import { describeError, errorText } from "../../ipc/errorText";
import { invokeWithRetry } from "../../ipc/invokeWithRetry";
import { DialogCloseButton } from "../../modal/DialogCloseButton";
import { ModalLayer } from "../../modal/ModalLayer";
import { plainText } from "../../links/plainText";
import { toggleInOrder } from "./orderedSelection";
import type { ArchiveGuideSummary, ArchiveInspection } from "../../records/archive";
import type { ImportKind } from "./useBackupTab";

export type { ArchiveGuideSummary, ArchiveInspection } from "../../records/archive";

// The mode an archive opens in, and the guides ticked at first.
export function initialMode(inspection: ArchiveInspection): { mode: ImportKind; selected: string[] } {
  if (inspection.archiveKind === "guide_pack") return { mode: "add_guides", selected: inspection.projects.map((p) => p.id) };
  if (inspection.archiveKind === "preset_pack") return { mode: "apply_presets", selected: [] };
  return { mode: "restore_full", selected: [] };
}

const kindKey = (kind: string) =>
  kind === "guide_pack" ? "settings.backup.import.kindGuidePack" : kind === "preset_pack" ? "settings.backup.import.kindPresetPack" : "settings.backup.import.kindFullBackup";

interface ModeCard {
  mode: ImportKind;
  Icon: ComponentType<SVGProps<SVGSVGElement>>;
  title: string;
  hint: string;
  disabledHint?: string;
  disabled: boolean;
}

export interface ArchiveImportDialogProps {
  // The archive to read; null while the dialog is closed.
  path: string | null;
  onClose: () => void;
  onRestore: (path: string) => void;
  onAddGuides: (path: string, ids: string[]) => void;
  onApplyPresets: (path: string) => void;
}

// Reads an archive's summary and lets the user restore everything, add
// chosen guides to the local library, or apply the archive's presets.
export function ArchiveImportDialog({ path, onClose, onRestore, onAddGuides, onApplyPresets }: ArchiveImportDialogProps) {
  const { t, i18n } = useTranslation();
  const [inspecting, setInspecting] = useState(false);
  const [inspection, setInspection] = useState<ArchiveInspection | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [mode, setMode] = useState<ImportKind | null>(null);
  const [selected, setSelected] = useState<string[]>([]);

  useEffect(() => {
    setInspection(null);
    setError(null);
    setMode(null);
    setSelected([]);
    if (path === null) {
      setInspecting(false);
      return;
    }
    let current = true;
    setInspecting(true);
    invokeWithRetry(() => invoke("inspect_backup_archive", { zipPath: path })).then(
      (result) => {
        if (!current) return;
        const start = initialMode(result);
        setInspection(result);
        setMode(start.mode);
        setSelected(start.selected);
        setInspecting(false);
      },
      (failure) => {
        if (!current) return;
        setError(errorText(failure));
        setInspecting(false);
      },
    );
    return () => {
      current = false;
    };
  }, [path]);

  if (path === null) return null;
  const projects = inspection?.projects ?? [];
  const presets = inspection?.presetNames ?? [];
  const isFull = inspection !== null && inspection.archiveKind !== "guide_pack" && inspection.archiveKind !== "preset_pack";
  const canConfirm = !inspecting && inspection !== null && mode !== null && (mode !== "add_guides" || selected.length > 0);

  const confirm = () => {
    if (!canConfirm) return;
    if (mode === "restore_full") onRestore(path);
    else if (mode === "add_guides") onAddGuides(path, selected);
    else onApplyPresets(path);
  };

  const cards: ModeCard[] = [
    { mode: "restore_full", Icon: RefreshIcon, title: t("settings.backup.import.modeRestoreTitle"), hint: t("settings.backup.import.modeRestoreHint"), disabled: false },
    {
      mode: "add_guides",
      Icon: GuidesIcon,
      title: t("settings.backup.import.modeAddGuidesTitle"),
      hint: t("settings.backup.import.modeAddGuidesHint"),
      disabledHint: t("settings.backup.import.modeAddGuidesEmpty"),
      disabled: projects.length === 0,
    },
    {
      mode: "apply_presets",
      Icon: PaletteIcon,
      title: t("settings.backup.import.modeApplyPresetsTitle"),
      hint: t("settings.backup.import.modeApplyPresetsHint"),
      disabledHint: t("settings.backup.import.modeApplyPresetsEmpty"),
      disabled: presets.length === 0,
    },
  ];

  const confirmText =
    mode === "restore_full"
      ? t("settings.backup.import.confirmRestore")
      : mode === "add_guides"
        ? t("settings.backup.import.confirmAddGuides", { count: selected.length })
        : mode === "apply_presets"
          ? t("settings.backup.import.confirmApplyPresets")
          : t("common.confirm");

  const stepsOf = (p: ArchiveGuideSummary) => t("settings.backup.import.guideStepsCount", { count: p.stepCount });
  const detailsOf = (p: ArchiveGuideSummary) => [stepsOf(p), p.description && plainText(p.description)].filter((part) => typeof part === "string" && part !== "").join(" · ");

  return (
    <ModalLayer
      onBackdropClick={onClose}
      onEscape={onClose}
      ariaLabelledby="archive-import-title"
      panelClassName="flex w-[calc(100vw-0.75rem)] max-w-[76rem] max-h-[min(90vh,52rem)]"
    >
      <div className="relative flex max-h-[min(90vh,52rem)] w-full flex-col rounded-2xl bg-white text-neutral-900 shadow-xl dark:bg-neutral-900 dark:text-neutral-100">
        <DialogCloseButton onClick={onClose} />
        <header className="border-b border-neutral-100 p-6 pr-12 dark:border-neutral-800">
          <h2 id="archive-import-title" className="text-lg font-semibold">
            {t("settings.backup.import.title")}
          </h2>
          <p data-testid="archive-path" title={path} className="truncate text-sm text-neutral-500 dark:text-neutral-400">
            {path}
          </p>
        </header>
        <div className="min-h-0 flex-1 overflow-y-auto p-6">
          {inspecting ? (
            <p>{t("settings.backup.import.inspecting")}</p>
          ) : error !== null ? (
            <p role="alert" className="whitespace-pre-line text-danger">
              {describeError(error, t)}
            </p>
          ) : inspection !== null ? (
            <div className="flex flex-col gap-6 lg:flex-row">
              <div className="w-full shrink-0 space-y-4 lg:w-[20rem]">
                <div data-testid="archive-summary" className="rounded-xl bg-neutral-50 p-4 text-sm dark:bg-neutral-800">
                  <p className="text-xs font-semibold text-neutral-500 uppercase">{t("settings.backup.import.summaryLabel")}</p>
                  <p className="mt-1 font-semibold">{t(kindKey(inspection.archiveKind))}</p>
                  <p className="mt-1 text-neutral-600 dark:text-neutral-300">
                    {t("settings.backup.import.summaryDate", { date: new Date(inspection.exportedAtUnixSecs * 1000).toLocaleString(i18n.resolvedLanguage ?? "en") })} ·{" "}
                    {t("settings.backup.import.summaryAppVersion", { version: inspection.exporterAppSemver })}
                  </p>
                  <p className="mt-1 text-neutral-600 dark:text-neutral-300">
                    {t("settings.backup.import.summaryCounts", { guides: projects.length, presets: presets.length })}
                  </p>
                </div>
                {isFull ? (
                  <div>
                    <p className="text-sm font-medium">{t("settings.backup.import.chooseModeLabel")}</p>
                    <div className="mt-2 space-y-2">
                      {cards.map((card) => (
                        <button
                          key={card.mode}
                          type="button"
                          data-mode={card.mode}
                          aria-pressed={mode === card.mode}
                          aria-disabled={card.disabled}
                          title={card.disabled ? card.disabledHint : undefined}
                          onClick={() => {
                            if (!card.disabled) setMode(card.mode);
                          }}
                          className={`flex w-full gap-3 rounded-xl border p-3 text-left ${
                            mode === card.mode ? "border-accent-600 bg-accent-50 dark:bg-accent-950" : "border-neutral-200 dark:border-neutral-700"
                          } ${card.disabled ? "cursor-not-allowed opacity-50" : "hover:border-accent-400"}`}
                        >
                          <card.Icon width={20} height={20} className="mt-0.5 shrink-0" />
                          <span>
                            <span className="block font-semibold">{card.title}</span>
                            <span className="block text-sm whitespace-pre-line text-neutral-500 dark:text-neutral-400">{card.hint}</span>
                          </span>
                        </button>
                      ))}
                    </div>
                  </div>
                ) : (
                  <p className="text-sm whitespace-pre-line text-neutral-600 dark:text-neutral-300">
                    {inspection.archiveKind === "guide_pack" ? t("settings.backup.import.modeAddGuidesHint") : t("settings.backup.import.modeApplyPresetsHint")}
                  </p>
                )}
              </div>
              <div className="min-w-0 flex-1" data-testid="import-mode-pane">
                {mode === "restore_full" && (
                  <p className="flex gap-2 rounded-lg bg-amber-50 p-3 text-sm text-amber-900 dark:bg-amber-950 dark:text-amber-200">
                    <WarningIcon width={18} height={18} className="shrink-0" />
                    {t("settings.backup.import.restoreWarning")}
                  </p>
                )}
                {mode === "add_guides" && (
                  <>
                    <p
                      title={t("settings.backup.import.piiWarning")}
                      className="line-clamp-2 rounded-lg bg-amber-50 p-3 text-sm text-amber-900 dark:bg-amber-950 dark:text-amber-200"
                    >
                      {t("settings.backup.import.piiWarning")}
                    </p>
                    <div className="mt-4 flex items-center justify-between text-sm">
                      <span data-testid="pick-guides-label">{t("settings.backup.import.pickGuidesLabel", { count: selected.length })}</span>
                      <span className="flex gap-3">
                        <button type="button" className="text-accent-600 hover:underline" onClick={() => setSelected(projects.map((p) => p.id))}>
                          {t("settings.backup.import.selectAll")}
                        </button>
                        <button type="button" className="text-accent-600 hover:underline" onClick={() => setSelected([])}>
                          {t("settings.backup.import.selectNone")}
                        </button>
                      </span>
                    </div>
                    {projects.length === 0 ? (
                      <p className="mt-3 text-sm text-neutral-500">{t("settings.backup.import.modeAddGuidesEmpty")}</p>
                    ) : (
                      <ul className="mt-3 space-y-1">
                        {projects.map((p) => (
                          <li key={p.id} title={`${plainText(p.title)} — ${detailsOf(p)}`}>
                            <label className="flex cursor-pointer items-center gap-3 rounded-lg p-2 hover:bg-neutral-50 dark:hover:bg-neutral-800">
                              <input type="checkbox" checked={selected.includes(p.id)} onChange={() => setSelected((old) => toggleInOrder(old, p.id))} />
                              <span className="min-w-0 truncate text-sm">
                                <span className="font-semibold">{plainText(p.title)}</span>
                                {` · ${detailsOf(p)}`}
                              </span>
                            </label>
                          </li>
                        ))}
                      </ul>
                    )}
                  </>
                )}
                {mode === "apply_presets" &&
                  (presets.length === 0 ? (
                    <p className="text-sm text-neutral-500">{t("settings.backup.import.modeApplyPresetsEmpty")}</p>
                  ) : (
                    <>
                      <p className="text-sm">{t("settings.backup.import.applyPresetsLead")}</p>
                      <ul className="mt-2 list-disc pl-6 text-sm">
                        {presets.map((name, index) => (
                          <li key={index}>{name}</li>
                        ))}
                      </ul>
                    </>
                  ))}
              </div>
            </div>
          ) : null}
        </div>
        <footer className="flex justify-end gap-3 border-t border-neutral-100 p-4 dark:border-neutral-800">
          <button type="button" onClick={onClose} className="rounded-lg px-4 py-2 text-sm font-medium hover:bg-neutral-100 dark:hover:bg-neutral-800">
            {t("common.cancel")}
          </button>
          <button
            type="button"
            disabled={!canConfirm}
            onClick={confirm}
            className={`rounded-lg px-4 py-2 text-sm font-medium text-white disabled:cursor-not-allowed disabled:opacity-50 ${
              mode === "restore_full" ? "bg-danger hover:opacity-90" : "bg-accent-600 hover:bg-accent-500"
            }`}
          >
            {confirmText}
          </button>
        </footer>
      </div>
    </ModalLayer>
  );
}
