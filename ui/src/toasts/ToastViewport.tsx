import { createPortal } from "react-dom";
import { useTranslation } from "react-i18next";
import { CloseIcon, ErrorIcon, InfoIcon, SuccessIcon, WarningIcon } from "../icons/icons";
import { useToast } from "./ToastProvider";
import type { ToastTone } from "./toastStore";

function ToneIcon({ tone }: { tone: ToastTone }) {
  if (tone === "error") return <ErrorIcon data-tone="error" className="shrink-0 text-danger" />;
  if (tone === "success") return <SuccessIcon data-tone="success" className="shrink-0 text-success" />;
  if (tone === "warning") return <WarningIcon data-tone="warning" className="shrink-0 text-warning" />;
  return <InfoIcon data-tone="info" className="shrink-0 text-accent-600" />;
}

// Above every dialog and dimming layer (they stay below 1000): a toast is
// often the only report of a failure inside a dialog.
export const TOAST_Z_INDEX = 1000;

// The toast stack in the bottom-right corner, newest at the bottom.
export function ToastViewport() {
  const { t } = useTranslation();
  const { toasts, dismissToast } = useToast();
  if (toasts.length === 0) return null;
  return createPortal(
    <div
      aria-live="polite"
      data-testid="toast-viewport"
      style={{ zIndex: TOAST_Z_INDEX }}
      className="fixed right-6 bottom-6 flex w-[min(384px,calc(100vw-32px))] flex-col gap-3"
    >
      {toasts.map((toast) => (
        <div
          key={toast.id}
          role="status"
          className="flex items-start gap-3 rounded-xl border border-neutral-100 bg-white p-4 text-sm text-neutral-900 shadow-lg dark:border-neutral-800 dark:bg-neutral-900 dark:text-neutral-200"
        >
          <ToneIcon tone={toast.tone} />
          <p className="min-w-0 flex-1 break-words whitespace-pre-line">{toast.message}</p>
          <button
            type="button"
            aria-label={t("common.close")}
            onClick={() => dismissToast(toast.id)}
            className="shrink-0 rounded-md p-0.5 text-neutral-500 hover:bg-neutral-100 dark:hover:bg-neutral-800"
          >
            <CloseIcon width={16} height={16} />
          </button>
        </div>
      ))}
    </div>,
    document.body,
  );
}
