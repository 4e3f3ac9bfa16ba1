import { useTranslation } from "react-i18next";
import { ToolButton } from "./ToolButton";
import { MaskIcon, ResetViewIcon, ZoomInIcon, ZoomOutIcon } from "./viewerIcons";

interface ViewControlsProps {
  onZoomIn: () => void;
  onZoomOut: () => void;
  onReset: () => void;
  onMask: () => void;
}

// Top right of the frame: zoom, reset and, below a separator, masking.
export function ViewControls({ onZoomIn, onZoomOut, onReset, onMask }: ViewControlsProps) {
  const { t } = useTranslation();
  return (
    <div className="flex flex-col items-center gap-1 rounded-lg bg-white/90 p-1 shadow-md dark:bg-neutral-900/90">
      <ToolButton label={t("image.zoomIn")} onClick={onZoomIn}>
        <ZoomInIcon />
      </ToolButton>
      <ToolButton label={t("image.zoomOut")} onClick={onZoomOut}>
        <ZoomOutIcon />
      </ToolButton>
      <ToolButton label={t("image.resetView")} onClick={onReset}>
        <ResetViewIcon />
      </ToolButton>
      <div role="separator" className="my-0.5 h-px w-6 bg-neutral-200 dark:bg-neutral-700" />
      <ToolButton label={t("image.piiMasking")} onClick={onMask}>
        <MaskIcon />
      </ToolButton>
    </div>
  );
}
