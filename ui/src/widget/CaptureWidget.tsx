import type { MouseEvent } from "react";
import { useRecording } from "../recording/useRecording";
import { useCaptureFlash } from "./useCaptureFlash";
import { useInitialPlacement } from "./useInitialPlacement";
import { WidgetButtons } from "./WidgetButtons";
import { WidgetError } from "./WidgetError";
import { startDraggingWidget } from "./widgetWindow";
import { WidgetStatus } from "./WidgetStatus";

// A press anywhere but on a button drags the window.
function dragFromBar(event: MouseEvent<HTMLDivElement>): void {
  if (event.button !== 0) return;
  if (event.target instanceof Element && event.target.closest("button")) return;
  event.preventDefault();
  startDraggingWidget();
}

// The recorder bar of the window "widget": state, last failure, three buttons.
export function CaptureWidget() {
  const recording = useRecording();
  const { isRecording, isPaused, recorderActionError } = recording;
  const flash = useCaptureFlash(recording.lastCaptureTime);
  useInitialPlacement(isRecording);

  const border = flash
    ? "border-[#10b981] shadow-[0_0_10px_rgba(16,185,129,0.55)]"
    : recorderActionError
      ? "border-[#fca5a5] shadow-none"
      : "border-neutral-200 shadow-none dark:border-neutral-700";

  return (
    <div
      data-testid="capture-widget"
      data-flash={flash ? "on" : "off"}
      onMouseDown={dragFromBar}
      className={`flex h-[60px] w-[240px] cursor-move items-center overflow-hidden rounded-lg border bg-white px-2 text-neutral-900 transition-[border-color,box-shadow] duration-300 select-none dark:bg-neutral-950 dark:text-neutral-200 ${border}`}
    >
      <WidgetStatus isRecording={isRecording} isPaused={isPaused} />
      <WidgetError text={recorderActionError} onDismiss={recording.clearRecorderActionError} />
      {isRecording && (
        <WidgetButtons
          isPaused={isPaused}
          onCapture={() => void recording.captureManualStep()}
          onTogglePause={() => void recording.togglePause()}
          onStop={() => void recording.stopRecording()}
        />
      )}
    </div>
  );
}
