import { useTranslation } from "react-i18next";

// The last failed recorder action, on one line, with its dismiss button.
export function WidgetError({ text, onDismiss }: { text: string | null; onDismiss: () => void }) {
  const { t } = useTranslation();
  return (
    <div className="flex min-w-0 flex-1 items-center justify-center gap-1 px-1">
      {text && (
        <>
          <span id="widget-recorder-error" title={text} className="truncate text-[9px] whitespace-nowrap text-red-600 dark:text-red-400">
            {text}
          </span>
          <button
            type="button"
            aria-label={t("widget.dismissRecorderError")}
            title={t("widget.dismissRecorderError")}
            onClick={onDismiss}
            className="shrink-0 cursor-pointer rounded px-1 text-xs leading-none text-red-600 hover:bg-red-100 dark:text-red-400 dark:hover:bg-red-950"
          >
            ×
          </button>
        </>
      )}
    </div>
  );
}
