import { useTranslation } from "react-i18next";
import { recordingStore } from "../recording/recordingStore";

// A failed recorder action, shown across the window until dismissed.
export function RecorderErrorStrip() {
  const { t } = useTranslation();
  const error = recordingStore((s) => s.recorderActionError);
  const clear = recordingStore((s) => s.clearRecorderActionError);
  if (!error) return null;
  return (
    <div
      role="alert"
      className="flex shrink-0 items-start gap-3 border-b border-amber-200 bg-amber-50 px-4 py-2 text-sm text-amber-900 dark:border-amber-900 dark:bg-amber-950 dark:text-amber-200"
    >
      <p className="min-w-0 flex-1 break-words whitespace-pre-line">{error}</p>
      <button
        type="button"
        onClick={clear}
        className="shrink-0 rounded-md px-2 py-0.5 font-medium hover:bg-amber-100 dark:hover:bg-amber-900"
      >
        {t("common.dismiss")}
      </button>
    </div>
  );
}
