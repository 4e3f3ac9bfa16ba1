import { createPortal } from "react-dom";
import { useTranslation } from "react-i18next";
import { TOAST_Z_INDEX } from "../toasts/ToastViewport";
import { UpdateVersionCard } from "./UpdateVersionCard";
import type { AvailableUpdate } from "./updateContext";

// A line of the prompt as a translation key, so it follows the UI language.
export interface PromptLine {
  key: string;
  params?: Record<string, unknown>;
  // The core's own reason, shown as it came under the translated line.
  detail?: string;
}

// Above everything else of the page, toasts included.
export const UPDATE_PROMPT_Z_INDEX = TOAST_Z_INDEX + 100;

interface UpdatePromptProps {
  update: AvailableUpdate;
  installing: boolean;
  progress: PromptLine | null;
  error: PromptLine | null;
  onInstall: () => void;
  onClose: () => void;
}

export function UpdatePrompt({ update, installing, progress, error, onInstall, onClose }: UpdatePromptProps) {
  const { t } = useTranslation();
  return createPortal(
    <div
      data-testid="update-prompt"
      style={{ zIndex: UPDATE_PROMPT_Z_INDEX }}
      className="fixed right-6 bottom-6 w-[min(448px,calc(100vw-48px))] rounded-2xl border border-neutral-100 bg-white p-5 text-neutral-900 shadow-2xl dark:border-neutral-800 dark:bg-neutral-900 dark:text-neutral-200"
    >
      <button
        type="button"
        aria-label={t("common.close")}
        disabled={installing}
        onClick={onClose}
        className="absolute top-3 right-3 rounded-lg px-2 text-lg leading-none text-neutral-400 hover:bg-neutral-100 hover:text-neutral-700 disabled:opacity-50 dark:hover:bg-neutral-800"
      >
        ×
      </button>
      <UpdateVersionCard version={update.version} releasedAt={update.releasedAt}>
        <div className="space-y-2 pt-1 text-sm">
          {progress ? (
            <p role="status" data-testid="update-progress">
              {t(progress.key, progress.params)}
            </p>
          ) : (
            !error && <p>{t("common.updateAvailableBody")}</p>
          )}
          {error && (
            <div role="alert">
              <p className="font-bold text-red-500">{t(error.key, error.params)}</p>
              {error.detail && (
                <p data-testid="update-error-detail" className="mt-1 text-xs text-neutral-600 dark:text-neutral-300">
                  {error.detail}
                </p>
              )}
            </div>
          )}
          <div className="flex gap-2 pt-1">
            <button
              type="button"
              disabled={installing}
              onClick={onInstall}
              className="rounded-lg bg-accent-600 px-4 py-2 text-sm font-medium text-white hover:bg-accent-500 disabled:opacity-60"
            >
              {t(installing ? "common.updateInstalling" : "common.updateInstallNow")}
            </button>
            <button
              type="button"
              disabled={installing}
              onClick={onClose}
              className="rounded-lg border border-neutral-200 px-4 py-2 text-sm font-medium hover:bg-neutral-50 disabled:opacity-60 dark:border-neutral-700 dark:hover:bg-neutral-800"
            >
              {t("common.dismiss")}
            </button>
          </div>
        </div>
      </UpdateVersionCard>
    </div>,
    document.body,
  );
}
