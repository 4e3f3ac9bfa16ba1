import { useTranslation } from "react-i18next";

// The dot and the word that say whether the recording runs. The zone is a
// little wider than 76 px and the letters a little closer, so "Gepauzeerd"
// and "Recording" fit whole at 10 px bold.
export function WidgetStatus({ isRecording, isPaused }: { isRecording: boolean; isPaused: boolean }) {
  const { t } = useTranslation();
  const state = isPaused ? "paused" : isRecording ? "recording" : "ready";
  const dot = {
    paused: "bg-[#f59e0b]",
    recording: "animate-pulse bg-[#ef4444]",
    ready: "bg-neutral-400 dark:bg-neutral-500",
  }[state];
  const text = {
    paused: t("widget.statusPaused"),
    recording: t("widget.statusRecording"),
    ready: t("widget.statusReady"),
  }[state];
  return (
    <div className="flex w-[80px] shrink-0 items-center gap-1" data-state={state}>
      <span data-testid="widget-status-dot" className={`h-[12px] w-[10px] shrink-0 rounded-full ${dot}`} />
      <span className="truncate text-[10px] font-bold tracking-tight uppercase">{text}</span>
    </div>
  );
}
