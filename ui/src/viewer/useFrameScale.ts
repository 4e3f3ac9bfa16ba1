import { useLayoutEffect, useState, type RefObject } from "react";
import { FRAME_W } from "../shared/framing";

// The frame's screen pixels per frame unit, following the frame's size.
export function useFrameScale(frameRef: RefObject<HTMLElement | null>): number {
  const [scale, setScale] = useState(1);

  useLayoutEffect(() => {
    const frame = frameRef.current;
    if (!frame) return;
    const measure = () => {
      const width = frame.getBoundingClientRect().width;
      // Before layout (or without one) keep a usable scale.
      if (width > 0) setScale(width / FRAME_W);
    };
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(frame);
    return () => observer.disconnect();
  }, [frameRef]);

  return scale;
}
