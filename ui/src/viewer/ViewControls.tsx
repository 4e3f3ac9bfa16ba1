import { useTranslation } from "react-i18next";
import { ToolButton, ToolSeparator } from "../shared/ToolButton";
import { MaskIcon, ResetViewIcon, ZoomInIcon, ZoomOutIcon } from "../shared/viewerIcons";

interface ViewControlsProps {
  onZoomIn: () => void;
  onZoomOut: () => void;
  onReset: () => void;
  onMask: () => void;
  // A row instead of a column, for frames too low to hold the column.
  compact?: boolean;
}

// Top right of the frame: zoom, reset and, below a separator, masking.
export function ViewControls({ onZoomIn, onZoomOut, onReset, onMask, compact = false }: ViewControlsProps) {
  const { t } = useTranslation();
  return (
    <div className={`flex ${compact ? "flex-row" : "flex-col"} items-center gap-1 rounded-lg bg-white/90 p-1 shadow-md dark:bg-neutral-900/90`}>
      <ToolButton label={t("image.zoomIn")} onClick={onZoomIn}>
        <ZoomInIcon />
      </ToolButton>
      <ToolButton label={t("image.zoomOut")} onClick={onZoomOut}>
        <ZoomOutIcon />
      </ToolButton>
      <ToolButton label={t("image.resetView")} onClick={onReset}>
        <ResetViewIcon />
      </ToolButton>
      <ToolSeparator compact={compact} />
      <ToolButton label={t("image.piiMasking")} onClick={onMask}>
        <MaskIcon />
      </ToolButton>
    </div>
  );
}
