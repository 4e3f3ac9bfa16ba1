import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { CameraIcon, PauseIcon, PlayIcon, StopIcon } from "./widgetIcons";

interface WidgetButtonsProps {
  isPaused: boolean;
  onCapture: () => void;
  onTogglePause: () => void;
  onStop: () => void;
}

function BarButton({ label, onClick, className, children }: { label: string; onClick: () => void; className?: string; children: ReactNode }) {
  return (
    <button
      type="button"
      title={label}
      aria-label={label}
      onClick={onClick}
      className={`flex h-8 w-8 cursor-pointer items-center justify-center rounded-md hover:bg-neutral-100 dark:hover:bg-neutral-800 ${className ?? ""}`}
    >
      {children}
    </button>
  );
}

// Manual capture, pause or resume, and stop.
export function WidgetButtons({ isPaused, onCapture, onTogglePause, onStop }: WidgetButtonsProps) {
  const { t } = useTranslation();
  return (
    <div className="flex shrink-0 items-center gap-0.5">
      <BarButton label={t("widget.manualCapture")} onClick={onCapture}>
        <CameraIcon />
      </BarButton>
      <BarButton label={isPaused ? t("widget.resume") : t("widget.pause")} onClick={onTogglePause}>
        {isPaused ? <PlayIcon /> : <PauseIcon />}
      </BarButton>
      <BarButton label={t("widget.stop")} onClick={onStop} className="text-[#ef4444]">
        <StopIcon />
      </BarButton>
    </div>
  );
}
