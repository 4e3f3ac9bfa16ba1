// The zoom and offset of one step's screenshot: decided on the first load of
// the image, changed by the user through setView (stored 500 ms after the
// last change of a burst), and taken over from the step record when it
// brings a stored view.
import { useCallback, useEffect, useRef, useState } from "react";
import { clampPan, defaultFraming, zoomAround, type ImageSize, type View } from "../shared/framing";
import { clickPointOf, type ViewerStep } from "../shared/viewerStep";

const SAVE_DELAY_MS = 500;

function initialView(step: ViewerStep): View {
  return { z: step.viewport_zoom ?? 1, x: step.viewport_x ?? 0, y: step.viewport_y ?? 0 };
}

export interface ViewerView {
  view: View;
  imageSize: ImageSize | null;
  setView: (z: number, x: number, y: number) => void;
  zoomTo: (value: number) => void;
  resetView: () => void;
  onImageLoad: (size: ImageSize) => void;
  onImageError: () => void;
}

export function useViewerView(
  step: ViewerStep,
  onViewportChange: (zoom: number, x: number, y: number) => void,
  isFrozen: () => boolean,
): ViewerView {
  const [view, setViewState] = useState(() => initialView(step));
  const [imageSize, setImageSize] = useState<ImageSize | null>(null);
  const viewRef = useRef(view);
  const sizeRef = useRef<ImageSize | null>(null);
  // The step whose framing has been decided.
  const framedRef = useRef<string | null>(typeof step.viewport_zoom === "number" ? step.id : null);
  const saveTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const latest = useRef({ step, onViewportChange, isFrozen });
  latest.current = { step, onViewportChange, isFrozen };

  const show = useCallback((next: View) => {
    viewRef.current = next;
    setViewState(next);
  }, []);

  const setView = useCallback(
    (z: number, x: number, y: number) => {
      if (latest.current.isFrozen()) return;
      const next = { z, ...clampPan(z, x, y, sizeRef.current) };
      show(next);
      if (saveTimer.current !== null) clearTimeout(saveTimer.current);
      // Not cancelled on unmount: a pending save still stores the view.
      saveTimer.current = setTimeout(() => {
        saveTimer.current = null;
        latest.current.onViewportChange(next.z, next.x, next.y);
      }, SAVE_DELAY_MS);
    },
    [show],
  );

  const zoomTo = useCallback(
    (value: number) => {
      if (!sizeRef.current || latest.current.isFrozen()) return;
      const next = zoomAround(viewRef.current, value, clickPointOf(latest.current.step));
      setView(next.z, next.x, next.y);
    },
    [setView],
  );

  const resetView = useCallback(() => {
    if (!sizeRef.current || latest.current.isFrozen()) return;
    const next = defaultFraming(sizeRef.current, clickPointOf(latest.current.step));
    setView(next.z, next.x, next.y);
  }, [setView]);

  // The first load frames the step (shown, not stored); a later one, such as
  // the masked image, only keeps the position inside the new size.
  const onImageLoad = useCallback(
    (size: ImageSize) => {
      sizeRef.current = size;
      setImageSize(size);
      const current = latest.current.step;
      if (framedRef.current !== current.id) {
        const stored = current.viewport_zoom;
        const next =
          typeof stored === "number"
            ? { z: stored, ...clampPan(stored, current.viewport_x ?? 0, current.viewport_y ?? 0, size) }
            : defaultFraming(size, clickPointOf(current));
        framedRef.current = current.id;
        show(next);
      } else {
        const { z, x, y } = viewRef.current;
        show({ z, ...clampPan(z, x, y, size) });
      }
    },
    [show],
  );

  const onImageError = useCallback(() => {
    sizeRef.current = null;
    setImageSize(null);
  }, []);

  // A stored view coming from the record replaces the one on screen.
  useEffect(() => {
    const { viewport_zoom: z, viewport_x: x, viewport_y: y } = step;
    if (typeof z !== "number" && typeof x !== "number" && typeof y !== "number") return;
    const current = viewRef.current;
    if (typeof z === "number") framedRef.current = step.id;
    show({
      z: typeof z === "number" ? z : current.z,
      x: typeof x === "number" ? x : current.x,
      y: typeof y === "number" ? y : current.y,
    });
    // Only the stored view's fields count: a new record of the same view
    // must not move what is on screen.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [step.id, step.viewport_zoom, step.viewport_x, step.viewport_y, show]);

  return { view, imageSize, setView, zoomTo, resetView, onImageLoad, onImageError };
}
