// The masking mode of one screenshot viewer: the chosen tool, the rectangles
// drawn since it was turned on, the one being drawn, and saving the masked
// picture in place of the screenshot.
import { useCallback, useEffect, useRef, useState, type MouseEvent as ReactMouseEvent, type RefObject } from "react";
import { useTranslation } from "react-i18next";
import { invoke } from "../bridge/bridge";
import { invokeWithRetry } from "../ipc/invokeWithRetry";
import { useToast } from "../toasts/ToastProvider";
import type { ImageSize } from "../shared/framing";
import { isKeptMask, rectBetween, type Mask, type MaskRect, type MaskTool } from "./maskGeometry";
import { maskingStore } from "./maskingStore";
import { encodeMaskedPng, renderMasks } from "./renderMasks";

export interface MaskingTarget {
  stepId: string;
  projectId: string;
  libraryId: string;
  imageRef: RefObject<HTMLImageElement | null>;
  imageSize: ImageSize | null;
  // Screen pixels per image pixel: the view's zoom times the frame's scale.
  pixelScale: number;
  zoom: number;
  onMaskSaved: () => void;
}

export interface Masking {
  active: boolean;
  tool: MaskTool;
  masks: Mask[];
  saving: boolean;
  surfaceRef: RefObject<HTMLCanvasElement | null>;
  turnOn: () => void;
  cancel: () => void;
  clearMasks: () => void;
  save: () => Promise<void>;
  chooseTool: (tool: MaskTool) => void;
  beginDraw: (event: ReactMouseEvent) => void;
}

// The screenshot read from its file again, past every cache.
async function readFreshImage(url: string): Promise<ImageBitmap> {
  const response = await fetch(url, { cache: "no-store" });
  if (!response.ok) throw new Error(`The screenshot could not be read (${response.status}).`);
  return createImageBitmap(await response.blob());
}

export function useMasking(target: MaskingTarget): Masking {
  const { t } = useTranslation();
  const { showToast } = useToast();
  const [active, setActive] = useState(false);
  const [tool, setTool] = useState<MaskTool>("redact");
  const [masks, setMasks] = useState<Mask[]>([]);
  const [drawing, setDrawing] = useState<MaskRect | null>(null);
  const [saving, setSaving] = useState(false);
  const surfaceRef = useRef<HTMLCanvasElement>(null);
  const savingRef = useRef(false);
  const stopDrawing = useRef<(() => void) | null>(null);
  const latest = useRef({ target, masks, tool, showToast, t });
  latest.current = { target, masks, tool, showToast, t };

  const endDrawing = useCallback(() => {
    stopDrawing.current?.();
    stopDrawing.current = null;
    setDrawing(null);
  }, []);

  const cancel = useCallback(() => {
    endDrawing();
    setMasks([]);
    setActive(false);
  }, [endDrawing]);

  const turnOn = useCallback(() => {
    if (latest.current.target.imageSize) setActive(true);
  }, []);

  const save = useCallback(async () => {
    const { target: current, masks: drawn, showToast: toast, t: translate } = latest.current;
    const image = current.imageRef.current;
    if (!surfaceRef.current || !image || !current.imageSize || savingRef.current || drawn.length === 0) return;
    savingRef.current = true;
    setSaving(true);
    try {
      // Drawn over the file as it is now, never a copy the web view kept, so
      // an earlier mask is never painted over; encoded from a clean surface,
      // so an outline being drawn stays out of the file.
      const fresh = await readFreshImage(image.currentSrc || image.src);
      let base64Image: string;
      try {
        base64Image = encodeMaskedPng(fresh, current.imageSize.w, current.imageSize.h, drawn);
      } finally {
        fresh.close();
      }
      await invokeWithRetry(() =>
        invoke("save_masked_image", { id: current.stepId, projectId: current.projectId, base64Image, libraryId: current.libraryId }),
      );
      endDrawing();
      setMasks([]);
      setActive(false);
      current.onMaskSaved();
    } catch (error) {
      console.error("Failed to save mask:", error);
      toast(translate("image.saveMaskError"), "error");
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
  }, [endDrawing]);

  const beginDraw = useCallback(
    (event: ReactMouseEvent) => {
      const surface = surfaceRef.current;
      const size = latest.current.target.imageSize;
      if (!surface || !size || event.button !== 0) return;
      event.preventDefault();
      endDrawing();
      const toImage = (clientX: number, clientY: number) => {
        const box = surface.getBoundingClientRect();
        const scale = latest.current.target.pixelScale;
        return { x: (clientX - box.left) / scale, y: (clientY - box.top) / scale };
      };
      const start = toImage(event.clientX, event.clientY);
      let rect = rectBetween(start, start, size);
      setDrawing(rect);
      const onMove = (move: MouseEvent) => {
        rect = rectBetween(start, toImage(move.clientX, move.clientY), size);
        setDrawing(rect);
      };
      const onUp = (up: MouseEvent) => {
        rect = rectBetween(start, toImage(up.clientX, up.clientY), size);
        endDrawing();
        if (isKeptMask(rect)) setMasks((list) => [...list, { ...rect, type: latest.current.tool }]);
      };
      window.addEventListener("mousemove", onMove);
      window.addEventListener("mouseup", onUp);
      stopDrawing.current = () => {
        window.removeEventListener("mousemove", onMove);
        window.removeEventListener("mouseup", onUp);
      };
    },
    [endDrawing],
  );

  // The page knows which screenshot is masked while the mode is on.
  useEffect(() => {
    if (!active) return;
    maskingStore.getState().setActiveMaskingId(target.stepId);
    return () => maskingStore.getState().setActiveMaskingId(null);
  }, [active, target.stepId]);

  // Escape cancels; Enter saves when there is something to save.
  useEffect(() => {
    if (!active) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") cancel();
      else if (event.key === "Enter" && !savingRef.current && latest.current.masks.length > 0) {
        event.preventDefault();
        void save();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [active, cancel, save]);

  useEffect(() => endDrawing, [endDrawing]);

  const { imageSize, imageRef, zoom } = target;
  useEffect(() => {
    const surface = surfaceRef.current;
    const image = imageRef.current;
    if (!active || !surface || !image || !imageSize) return;
    renderMasks(surface, image, masks, drawing ? { rect: drawing, tool, zoom } : null);
  }, [active, masks, drawing, tool, zoom, imageSize, imageRef]);

  return {
    active,
    tool,
    masks,
    saving,
    surfaceRef,
    turnOn,
    cancel,
    clearMasks: () => setMasks([]),
    save,
    chooseTool: setTool,
    beginDraw,
  };
}
