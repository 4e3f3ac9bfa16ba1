import { useState } from "react";
import { useTranslation } from "react-i18next";
import type { View } from "../shared/framing";

interface ZoomBarProps {
  view: View;
  onZoom: (zoom: number) => void;
  // Slider and percentage only, for narrow frames.
  compact?: boolean;
}

// Bottom left of the frame: the zoom as slider and as percentage, and the offset.
export function ZoomBar({ view, onZoom, compact = false }: ZoomBarProps) {
  const { t } = useTranslation();
  const percent = Math.round(view.z * 100);
  // What the user types, while the field has the focus; else the zoom in force.
  const [draft, setDraft] = useState<string | null>(null);

  const commit = (typedText: string) => {
    setDraft(null);
    const typed = Number.parseInt(typedText.trim(), 10);
    if (!Number.isNaN(typed)) onZoom(typed / 100);
  };

  return (
    <div
      onMouseDown={(event) => event.stopPropagation()}
      className="flex items-center gap-2 rounded-lg bg-white/90 px-2 py-1 text-xs text-neutral-700 shadow-md dark:bg-neutral-900/90 dark:text-neutral-200"
    >
      {!compact && <span className="font-bold tracking-wide">{t("image.zoomLabel")}</span>}
      <input
        type="range"
        min={10}
        max={500}
        step={1}
        value={percent}
        title={t("image.zoomSlider")}
        aria-label={t("image.zoomSlider")}
        onChange={(event) => onZoom(Number(event.target.value) / 100)}
        className={`${compact ? "w-16" : "w-28"} accent-accent-600`}
      />
      <span className="flex items-center">
        <input
          type="text"
          inputMode="numeric"
          value={draft ?? String(percent)}
          title={t("image.customZoom")}
          aria-label={t("image.customZoom")}
          onFocus={() => setDraft(String(percent))}
          onChange={(event) => setDraft(event.target.value)}
          onBlur={(event) => commit(event.currentTarget.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter") event.currentTarget.blur();
          }}
          className="w-10 rounded border border-neutral-300 bg-transparent px-1 text-right dark:border-neutral-600"
        />
        <span className="ml-0.5">%</span>
      </span>
      {!compact && <span className="tabular-nums">{t("image.pan", { x: Math.round(view.x), y: Math.round(view.y) })}</span>}
    </div>
  );
}
