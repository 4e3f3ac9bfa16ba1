import { useTranslation } from "react-i18next";
import { invoke } from "../bridge/bridge";
import { CheckIcon } from "../icons/guideIcons";
import { FolderIcon } from "../icons/icons";
import { invokeWithRetry } from "../ipc/invokeWithRetry";
import { ModalLayer } from "../modal/ModalLayer";
import { overlayState } from "./overlayState";

export interface ExportProgressOverlayProps {
  exportProgress: number | null;
  lastExportPath: string | null;
  onClose: () => void;
  suppressDismissAfterComplete?: boolean;
  waitHintComplete?: string;
  titleExporting?: string;
  titleComplete?: string;
  subtextInProgress?: string;
  subtextFinishing?: string;
  subtextComplete?: string;
}

const RUNNING = "#5FB4E5";
const DONE = "#22C55E";

function Ring({ complete, percent }: { complete: boolean; percent: number }) {
  return (
    <div className="relative flex h-24 w-24 items-center justify-center">
      <svg viewBox="0 0 96 96" width="96" height="96" aria-hidden="true" className={`absolute inset-0 ${complete ? "" : "animate-[spin_1.5s_linear_infinite]"}`}>
        <circle cx="48" cy="48" r="42" fill="none" stroke={complete ? DONE : RUNNING} strokeWidth="6" strokeLinecap="round" strokeDasharray={complete ? undefined : "200 264"} />
      </svg>
      {complete ? (
        <CheckIcon width={40} height={40} style={{ color: DONE }} data-testid="export-complete-check" />
      ) : (
        <span className="text-xl font-bold tabular-nums">{percent}%</span>
      )}
    </div>
  );
}

// The blocking overlay of every long job: a ring with the percentage, and at
// the end a way to show the result in the file manager.
export function ExportProgressOverlay(props: ExportProgressOverlayProps) {
  const { t } = useTranslation();
  const { exportProgress, lastExportPath, onClose, suppressDismissAfterComplete = false, waitHintComplete } = props;
  const state = overlayState(exportProgress);
  if (state === "hidden" || exportProgress === null) return null;
  const complete = state === "complete";
  const percent = Math.round(Math.min(exportProgress, 1) * 100);
  const heading = complete ? (props.titleComplete ?? t("exportProgress.exportComplete")) : (props.titleExporting ?? t("exportProgress.exportingGuide"));
  const line = complete
    ? (props.subtextComplete ?? t("exportProgress.ready"))
    : state === "finishing"
      ? (props.subtextFinishing ?? t("exportProgress.finalizing"))
      : (props.subtextInProgress ?? t("exportProgress.optimizing"));
  const hasPath = lastExportPath !== null && lastExportPath !== "";
  const dismissible = complete && (hasPath || !suppressDismissAfterComplete);
  const showWaitHint = complete && suppressDismissAfterComplete && !hasPath && (waitHintComplete ?? "").trim() !== "";

  const openFolder = () => {
    if (!hasPath) return;
    invokeWithRetry(() => invoke("open_folder", { path: lastExportPath })).catch(() => {});
  };

  return (
    <ModalLayer onEscape={dismissible ? onClose : undefined} ariaLabelledby="export-progress-title" panelClassName="w-full max-w-[384px]" zIndex={110}>
      <div
        data-testid="export-progress"
        data-state={state}
        className="flex flex-col items-center rounded-2xl bg-white p-8 text-center text-neutral-900 shadow-xl dark:bg-neutral-900 dark:text-neutral-100"
      >
        <Ring complete={complete} percent={percent} />
        <h2 id="export-progress-title" className="mt-5 text-xl font-bold">
          {heading}
        </h2>
        <p className="mt-1 text-sm text-neutral-500 dark:text-neutral-400">{line}</p>
        {showWaitHint && <p className="mt-2 text-sm text-neutral-500 dark:text-neutral-400">{waitHintComplete}</p>}
        <div className="mt-5 h-1.5 w-full overflow-hidden rounded-full bg-neutral-100 dark:bg-neutral-800">
          <div
            data-testid="export-progress-bar"
            className="h-full rounded-full transition-[width] duration-300"
            style={{ width: `${Math.min(exportProgress, 1) * 100}%`, backgroundColor: complete ? DONE : RUNNING }}
          />
        </div>
        {complete && hasPath && (
          <div className="mt-6 grid w-full grid-cols-2 gap-3">
            <button
              type="button"
              onClick={openFolder}
              className="inline-flex items-center justify-center gap-2 rounded-xl bg-neutral-100 px-4 py-2.5 font-medium text-neutral-800 hover:bg-neutral-200 dark:bg-neutral-800 dark:text-neutral-200 dark:hover:bg-neutral-700"
            >
              <FolderIcon width={18} height={18} />
              {t("common.openFolder")}
            </button>
            <button type="button" onClick={onClose} className="rounded-xl bg-accent-600 px-4 py-2.5 font-medium text-white hover:bg-accent-500">
              {t("common.close")}
            </button>
          </div>
        )}
        {complete && !hasPath && !suppressDismissAfterComplete && (
          <button type="button" onClick={onClose} className="mt-6 w-full rounded-xl bg-accent-600 px-4 py-2.5 font-medium text-white hover:bg-accent-500">
            {t("common.close")}
          </button>
        )}
      </div>
    </ModalLayer>
  );
}
