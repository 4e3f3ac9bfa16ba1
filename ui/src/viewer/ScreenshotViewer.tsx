import { useRef, type MouseEvent } from "react";
import { useTranslation } from "react-i18next";
import { MaskingBadge } from "../masking/MaskingBadge";
import { MASKED_CARD_Z_INDEX } from "../masking/MaskingDimLayer";
import { MaskingTools } from "../masking/MaskingTools";
import { useMasking } from "../masking/useMasking";
import { ClickMarker } from "./ClickMarker";
import { FRAME_H, FRAME_W, ZOOM_STEP } from "../shared/framing";
import type { GetImageUrl } from "./imageUrl";
import { usePanning } from "./usePanning";
import { useFrameScale } from "./useFrameScale";
import { useViewerView } from "./useViewerView";
import { ViewControls } from "./ViewControls";
import { clickPointOf, showsClickMarker, type ViewerStep } from "../shared/viewerStep";
import { ZoomBar } from "./ZoomBar";

export interface ScreenshotViewerProps {
  step: ViewerStep;
  getImageUrl: GetImageUrl;
  onViewportChange: (zoom: number, x: number, y: number) => void;
  onMaskSaved: () => void;
  libraryId: string;
  annotationColor: string;
}

const SLIDE = "transform 0.1s ease-out";
// The column of five tools and a separator needs about this height.
const COMPACT_BELOW_PX = 210;

// A step's screenshot in a frame of fixed proportion: zoom and pan it, see
// where the click was, and mask private parts of it.
export function ScreenshotViewer({ step, getImageUrl, onViewportChange, onMaskSaved, libraryId, annotationColor }: ScreenshotViewerProps) {
  const { t } = useTranslation();
  const frameRef = useRef<HTMLDivElement>(null);
  const imageRef = useRef<HTMLImageElement>(null);
  const scale = useFrameScale(frameRef);
  const maskingOn = useRef(false);
  const viewer = useViewerView(step, onViewportChange, () => maskingOn.current);
  const { view, imageSize } = viewer;
  const masking = useMasking({
    stepId: step.id,
    projectId: step.project_id,
    libraryId,
    imageRef,
    imageSize,
    pixelScale: view.z * scale,
    zoom: view.z,
    onMaskSaved,
  });
  maskingOn.current = masking.active;
  const panning = usePanning(frameRef, scale, view, viewer.setView);
  // A frame too low for the column of tools gets them as a row, and a
  // shorter zoom bar, so every control stays inside it.
  const compact = scale * FRAME_H < COMPACT_BELOW_PX;

  const url = getImageUrl(step.image_path, step.last_updated ?? undefined) || undefined;
  const click = clickPointOf(step);
  const transition = panning.active || masking.active ? "none" : SLIDE;
  const placed = { transform: `translate(${view.x}px, ${view.y}px) scale(${view.z})`, transformOrigin: "0 0", transition };

  // The controls show while the pointer is over the frame; masking's always.
  const hoverOnly = masking.active ? "" : "opacity-0 transition-opacity group-focus-within:opacity-100 group-hover:opacity-100";

  const onMouseDown = (event: MouseEvent) => {
    if (masking.active) masking.beginDraw(event);
    else panning.begin(event);
  };

  return (
    <div
      ref={frameRef}
      data-testid="screenshot-frame"
      onMouseDown={onMouseDown}
      onMouseMove={masking.active ? undefined : panning.move}
      onMouseUp={panning.end}
      onMouseLeave={panning.end}
      className={`group relative aspect-[1014/562] w-full max-w-[1014px] overflow-hidden rounded-xl bg-neutral-100 ring-1 ring-neutral-200 select-none dark:bg-neutral-900 dark:ring-neutral-800 ${
        panning.active ? "cursor-grabbing" : "cursor-grab"
      }`}
      style={masking.active ? { position: "relative", zIndex: MASKED_CARD_Z_INDEX } : undefined}
    >
      <div className="absolute top-0 left-0 origin-top-left" style={{ width: FRAME_W, height: FRAME_H, transform: `scale(${scale})` }}>
        {url && (
          <img
            ref={imageRef}
            src={url}
            alt={t("image.stepCaptureAlt")}
            crossOrigin="anonymous"
            draggable={false}
            onDragStart={(event) => event.preventDefault()}
            onLoad={(event) => viewer.onImageLoad({ w: event.currentTarget.naturalWidth, h: event.currentTarget.naturalHeight })}
            onError={viewer.onImageError}
            className={`absolute top-0 left-0 max-w-none ${masking.active ? "invisible" : ""}`}
            style={placed}
          />
        )}
        {masking.active && imageSize && (
          <canvas
            ref={masking.surfaceRef}
            data-testid="masking-surface"
            width={imageSize.w}
            height={imageSize.h}
            className="absolute top-0 left-0 cursor-crosshair rounded-[2px] shadow-lg"
            style={placed}
          />
        )}
        {/* Only once the image's size is known: before that the view is not yet framed. */}
        {click && imageSize && showsClickMarker(step) && <ClickMarker click={click} view={view} color={annotationColor} transition={transition} />}
      </div>

      <div onMouseDown={(event) => event.stopPropagation()} className={`absolute top-3 right-3 ${hoverOnly}`}>
        {masking.active ? (
          <MaskingTools
            tool={masking.tool}
            hasMasks={masking.masks.length > 0}
            saving={masking.saving}
            onTool={masking.chooseTool}
            onClear={masking.clearMasks}
            onSave={() => void masking.save()}
            onCancel={masking.cancel}
            compact={compact}
          />
        ) : (
          <ViewControls
            onZoomIn={() => viewer.zoomTo(view.z + ZOOM_STEP)}
            onZoomOut={() => viewer.zoomTo(view.z - ZOOM_STEP)}
            onReset={viewer.resetView}
            onMask={masking.turnOn}
            compact={compact}
          />
        )}
      </div>
      <div className={`absolute bottom-3 left-3 ${hoverOnly}`}>
        {masking.active ? <MaskingBadge /> : <ZoomBar view={view} onZoom={viewer.zoomTo} compact={compact} />}
      </div>
    </div>
  );
}
