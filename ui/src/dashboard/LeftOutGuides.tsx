import { useState } from "react";
import { useTranslation } from "react-i18next";
import { invoke } from "../bridge/bridge";
import { describeError, errorText } from "../ipc/errorText";
import { ConfirmModal } from "../modal/ConfirmModal";
import type { UnreadableGuide } from "../records/project";
import { useToast } from "../toasts/ToastProvider";

// Above My Guides: the guides whose rows the core could not read, left out
// of the list so that the others still show, each named with the reason and
// with a button to delete it.
export function LeftOutGuides({ guides, onDeleted }: { guides: UnreadableGuide[]; onDeleted: () => void }) {
  const { t } = useTranslation();
  const { showToast } = useToast();
  const [deleting, setDeleting] = useState<string | null>(null);
  if (guides.length === 0) return null;

  const confirm = async () => {
    const id = deleting;
    setDeleting(null);
    if (!id) return;
    try {
      await invoke("delete_project", { id, libraryId: "local" });
    } catch (error) {
      showToast(t("dashboard.leftOutDeleteFailed", { message: describeError(errorText(error), t) }), "error");
    }
    onDeleted();
  };

  return (
    <div role="alert" className="mb-4 rounded-xl border border-amber-200 bg-amber-50 p-4 text-sm text-neutral-800 dark:border-amber-900 dark:bg-amber-950/40 dark:text-neutral-200">
      <p className="font-semibold">{t("dashboard.leftOutHeading", { count: guides.length })}</p>
      <p className="mt-1">{t("dashboard.leftOutHelp", { count: guides.length })}</p>
      <ul className="mt-2 space-y-2">
        {guides.map((guide) => (
          <li key={guide.id} className="flex items-start justify-between gap-3">
            <span className="min-w-0 break-words">
              <code className="font-mono text-xs">{guide.id}</code>
              <span className="block text-xs text-neutral-600 dark:text-neutral-400">{guide.reason}</span>
            </span>
            <button
              type="button"
              onClick={() => setDeleting(guide.id)}
              aria-label={t("dashboard.leftOutDeleteAria", { id: guide.id })}
              className="shrink-0 rounded-lg border border-red-200 px-3 py-1 text-xs font-semibold text-red-700 hover:bg-red-50 dark:border-red-900 dark:text-red-400 dark:hover:bg-red-950/40"
            >
              {t("common.delete")}
            </button>
          </li>
        ))}
      </ul>
      <ConfirmModal
        isOpen={deleting !== null}
        title={t("dashboard.leftOutDeleteTitle")}
        message={t("dashboard.leftOutDeleteMessage", { id: deleting ?? "" })}
        confirmLabel={t("common.delete")}
        cancelLabel={t("common.cancel")}
        onConfirm={() => void confirm()}
        onCancel={() => setDeleting(null)}
      />
    </div>
  );
}
