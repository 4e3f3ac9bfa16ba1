import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { invoke } from "../../bridge/bridge";
import { WarningIcon } from "../../icons/icons";
import { describeError, errorText } from "../../ipc/errorText";
import { invokeWithRetry } from "../../ipc/invokeWithRetry";
import { DialogCloseButton } from "../../modal/DialogCloseButton";
import { ModalLayer } from "../../modal/ModalLayer";
import { plainText } from "../../links/plainText";
import type { Project } from "../../records/project";
import { toggleInOrder } from "./orderedSelection";

function stepCountOf(guide: Project): number {
  const record = guide as Project & { stepCount?: unknown };
  if (typeof record.stepCount === "number") return record.stepCount;
  return typeof guide.step_count === "number" ? guide.step_count : 0;
}

// Picks the guides of the local library that go into a guide pack; hands
// them over in the order they were ticked.
export function GuidePackPicker({ open, onClose, onConfirm }: { open: boolean; onClose: () => void; onConfirm: (ids: string[]) => void }) {
  const { t } = useTranslation();
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [guides, setGuides] = useState<Project[]>([]);
  const [selected, setSelected] = useState<string[]>([]);

  useEffect(() => {
    if (!open) return;
    let current = true;
    setLoading(true);
    setError(null);
    setGuides([]);
    setSelected([]);
    invokeWithRetry(() => invoke("get_projects", { libraryId: "local" })).then(
      (list) => {
        if (!current) return;
        setGuides(Array.isArray(list) ? list : []);
        setLoading(false);
      },
      (failure) => {
        if (!current) return;
        setError(errorText(failure));
        setLoading(false);
      },
    );
    return () => {
      current = false;
    };
  }, [open]);

  if (!open) return null;
  const canConfirm = !loading && selected.length > 0;
  return (
    <ModalLayer onBackdropClick={onClose} onEscape={onClose} ariaLabelledby="guide-pack-title" panelClassName="w-full max-w-[36rem]">
      <div className="relative rounded-2xl bg-white p-6 text-neutral-900 shadow-xl dark:bg-neutral-900 dark:text-neutral-100">
        <DialogCloseButton onClick={onClose} />
        <h2 id="guide-pack-title" className="text-lg font-semibold">
          {t("settings.backup.guidePack.exportTitle")}
        </h2>
        <p className="mt-1 text-sm text-neutral-500 dark:text-neutral-400">{t("settings.backup.guidePack.exportSubtitle")}</p>
        <p className="mt-4 flex gap-2 rounded-lg bg-amber-50 p-3 text-sm text-amber-900 dark:bg-amber-950 dark:text-amber-200">
          <WarningIcon width={18} height={18} className="shrink-0" />
          {t("settings.backup.guidePack.piiWarning")}
        </p>
        <div className="mt-4">
          {loading ? (
            <p className="text-sm">{t("settings.backup.guidePack.loading")}</p>
          ) : error !== null ? (
            <p role="alert" className="text-sm whitespace-pre-line text-danger">
              {describeError(error, t)}
            </p>
          ) : (
            <>
              <div className="flex items-center justify-between text-sm">
                <span data-testid="picked-count">{t("settings.backup.guidePack.pickedCount", { count: selected.length })}</span>
                <span className="flex gap-3">
                  <button type="button" className="text-accent-600 hover:underline" onClick={() => setSelected(guides.map((g) => g.id))}>
                    {t("settings.backup.import.selectAll")}
                  </button>
                  <button type="button" className="text-accent-600 hover:underline" onClick={() => setSelected([])}>
                    {t("settings.backup.import.selectNone")}
                  </button>
                </span>
              </div>
              {guides.length === 0 ? (
                <p className="mt-3 text-sm text-neutral-500">{t("settings.backup.guidePack.noGuides")}</p>
              ) : (
                <ul className="mt-3 max-h-[18rem] space-y-1 overflow-y-auto">
                  {guides.map((guide) => (
                    <li key={guide.id}>
                      <label className="flex cursor-pointer items-start gap-3 rounded-lg p-2 hover:bg-neutral-50 dark:hover:bg-neutral-800">
                        <input
                          type="checkbox"
                          className="mt-1"
                          checked={selected.includes(guide.id)}
                          onChange={() => setSelected((old) => toggleInOrder(old, guide.id))}
                        />
                        <span className="min-w-0">
                          <span className="block font-semibold">{plainText(guide.title)}</span>
                          <span className="block text-sm text-neutral-500 dark:text-neutral-400">
                            {t("settings.backup.import.guideStepsCount", { count: stepCountOf(guide) })}
                            {guide.description ? ` · ${plainText(guide.description)}` : ""}
                          </span>
                        </span>
                      </label>
                    </li>
                  ))}
                </ul>
              )}
            </>
          )}
        </div>
        <div className="mt-6 flex justify-end gap-3">
          <button type="button" onClick={onClose} className="rounded-lg px-4 py-2 text-sm font-medium hover:bg-neutral-100 dark:hover:bg-neutral-800">
            {t("common.cancel")}
          </button>
          <button
            type="button"
            disabled={!canConfirm}
            onClick={() => onConfirm(selected)}
            className="rounded-lg bg-accent-600 px-4 py-2 text-sm font-medium text-white hover:bg-accent-500 disabled:cursor-not-allowed disabled:opacity-50"
          >
            {t("settings.backup.guidePack.exportConfirm", { count: selected.length })}
          </button>
        </div>
      </div>
    </ModalLayer>
  );
}
