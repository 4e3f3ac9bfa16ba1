import { useTranslation } from "react-i18next";
import { ToolButton, ToolSeparator } from "../shared/ToolButton";
import { BlurIcon, CancelIcon, ClearIcon, RedactIcon, SaveIcon, SpinnerIcon } from "../shared/viewerIcons";
import type { MaskTool } from "./maskGeometry";

interface MaskingToolsProps {
  tool: MaskTool;
  hasMasks: boolean;
  saving: boolean;
  onTool: (tool: MaskTool) => void;
  onClear: () => void;
  onSave: () => void;
  onCancel: () => void;
  compact?: boolean;
}

const idle = "text-neutral-700 hover:bg-neutral-100 dark:text-neutral-200 dark:hover:bg-neutral-800";

// Top right of the frame while masking: the two tools, clear, save, cancel.
export function MaskingTools({ tool, hasMasks, saving, onTool, onClear, onSave, onCancel, compact = false }: MaskingToolsProps) {
  const { t } = useTranslation();
  return (
    <div className={`flex ${compact ? "flex-row" : "flex-col"} items-center gap-1 rounded-lg bg-white/95 p-1 shadow-md dark:bg-neutral-900/95`}>
      <ToolButton
        label={t("image.redactTitle")}
        pressed={tool === "redact"}
        onClick={() => onTool("redact")}
        className={tool === "redact" ? "bg-red-500 text-white" : idle}
      >
        <RedactIcon />
      </ToolButton>
      <ToolButton
        label={t("image.blurTitle")}
        pressed={tool === "blur"}
        onClick={() => onTool("blur")}
        className={tool === "blur" ? "bg-blue-500 text-white" : idle}
      >
        <BlurIcon />
      </ToolButton>
      <ToolButton label={t("image.clearMasks")} onClick={onClear} disabled={!hasMasks}>
        <ClearIcon />
      </ToolButton>
      <ToolSeparator compact={compact} />
      <ToolButton
        label={t("image.saveMasked")}
        onClick={onSave}
        disabled={saving || !hasMasks}
        className="bg-emerald-500 text-white hover:bg-emerald-600"
      >
        {saving ? <SpinnerIcon /> : <SaveIcon />}
      </ToolButton>
      <ToolButton label={t("common.cancel")} onClick={onCancel}>
        <CancelIcon />
      </ToolButton>
    </div>
  );
}
