import { useRef, useState, type MouseEvent, type RefObject } from "react";
import type { View } from "../shared/framing";

export interface Panning {
  active: boolean;
  begin: (event: MouseEvent) => void;
  move: (event: MouseEvent) => void;
  end: () => void;
}

// Dragging the screenshot with the mouse inside the frame.
export function usePanning(
  frameRef: RefObject<HTMLElement | null>,
  scale: number,
  view: View,
  setView: (z: number, x: number, y: number) => void,
): Panning {
  const [active, setActive] = useState(false);
  const grab = useRef<{ dx: number; dy: number } | null>(null);

  const framePoint = (event: MouseEvent) => {
    const box = frameRef.current!.getBoundingClientRect();
    return { x: (event.clientX - box.left) / scale, y: (event.clientY - box.top) / scale };
  };

  return {
    active,
    begin: (event) => {
      if (event.button !== 0 || !frameRef.current) return;
      const point = framePoint(event);
      grab.current = { dx: point.x - view.x, dy: point.y - view.y };
      setActive(true);
    },
    move: (event) => {
      if (!grab.current || !frameRef.current) return;
      const point = framePoint(event);
      setView(view.z, point.x - grab.current.dx, point.y - grab.current.dy);
    },
    end: () => {
      grab.current = null;
      setActive(false);
    },
  };
}
