import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { DialogCloseButton } from "../modal/DialogCloseButton";
import { ModalLayer } from "../modal/ModalLayer";
import type { TeamLibrary } from "./teamLibraries";

export function BulkPublishDialog({ open, libraries, count, onCancel, onConfirm }: {
  open: boolean;
  libraries: TeamLibrary[];
  count: number;
  onCancel: () => void;
  onConfirm: (libraryId: string) => void;
}) {
  const { t } = useTranslation();
  const [chosen, setChosen] = useState<string | null>(null);
  useEffect(() => {
    if (open) setChosen(libraries[0]?.id ?? null);
    // The first library each time the dialog opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);
  if (!open) return null;
  const library = libraries.find((l) => l.id === chosen);
  const canConfirm = library !== undefined && count > 0;
  return (
    <ModalLayer
      onBackdropClick={onCancel}
      onEscape={onCancel}
      onEnter={canConfirm ? () => onConfirm(library.id) : undefined}
      ariaLabelledby="bulk-publish-title"
      panelClassName="w-full max-w-lg"
    >
      <div className="relative rounded-2xl bg-white p-6 text-neutral-900 shadow-xl dark:bg-neutral-900 dark:text-neutral-100">
        <DialogCloseButton onClick={onCancel} />
        <h2 id="bulk-publish-title" className="text-lg font-semibold">
          {t("dashboard.bulkPublishModalTitle")}
        </h2>
        <p className="mt-1 text-sm text-neutral-500">{t("dashboard.bulkPublishModalSubtitle", { count })}</p>
        <p className="mt-4 text-xs font-semibold tracking-wider text-neutral-500 uppercase">{t("settings.collaboration.teams")}</p>
        <div className="mt-2 space-y-2">
          {libraries.map((l) => (
            <label key={l.id} className="flex cursor-pointer items-start gap-3 rounded-xl border border-neutral-200 p-3 dark:border-neutral-700">
              <input type="radio" name="bulk-publish-library" className="mt-1" checked={chosen === l.id} onChange={() => setChosen(l.id)} />
              <span className="min-w-0">
                <span className="block font-medium">{l.name}</span>
                <span className="block truncate text-sm text-neutral-500">{l.path}</span>
              </span>
            </label>
          ))}
        </div>
        <div className="mt-6 flex justify-end gap-3">
          <button type="button" onClick={onCancel} className="rounded-lg px-4 py-2 text-sm font-medium hover:bg-neutral-100 dark:hover:bg-neutral-800">
            {t("common.cancel")}
          </button>
          <button
            type="button"
            disabled={!canConfirm}
            onClick={() => library && onConfirm(library.id)}
            className="rounded-lg bg-accent-600 px-4 py-2 text-sm font-medium text-white hover:bg-accent-500 disabled:opacity-50"
          >
            {t("dashboard.bulkPublishConfirm", { count, libraryName: library?.name ?? "" })}
          </button>
        </div>
      </div>
    </ModalLayer>
  );
}
