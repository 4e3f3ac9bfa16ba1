// A long scrolling list that draws only the items near what is in view, so a
// guide of a thousand steps opens, scrolls and changes as fast as a short
// one. Each item's height is measured once it is drawn (an estimate stands
// until then); the rest of the list is empty space of the same height.
import { useCallback, useEffect, useLayoutEffect, useMemo, useReducer, useRef, useState, type RefObject } from "react";

export type Alignment = "start" | "center" | "end" | "nearest";

export interface WindowedItem {
  index: number;
  key: string;
  top: number;
}

export interface WindowedList {
  totalHeight: number;
  items: WindowedItem[];
  // The ref of an item's element, so its height is measured.
  measure: (key: string) => (element: HTMLElement | null) => void;
  // Brings the item into view; `extent` is the part of it that should be seen
  // (its height when left out).
  scrollToIndex: (index: number, align: Alignment, behavior: ScrollBehavior, extent?: number) => void;
  // The first item whose bottom lies below the top of the view, and how far
  // its top lies above the view's.
  placeInView: () => { index: number; offset: number };
  // Scrolls the view back to such a place.
  scrollToPlace: (index: number, offset: number) => void;
}

interface Options {
  keys: readonly string[];
  estimate: (index: number, width: number) => number;
  scrollRef: RefObject<HTMLElement | null>;
  // Drawn beyond the view on either side, in px.
  overscan: number;
  // Items drawn wherever they are (the one being dragged, the one holding
  // the focus, the one being masked).
  keep?: readonly number[];
  // Where the first item starts inside the scrolling element, in px.
  origin?: number;
}

// Below this the element has no layout (a page without one draws all).
const NO_LAYOUT = 1;

interface View {
  top: number;
  height: number;
  width: number;
}

const NOTHING_KEPT: readonly number[] = [];

export function useWindowedList({ keys, estimate, scrollRef, overscan, keep = NOTHING_KEPT, origin = 0 }: Options): WindowedList {
  const heights = useRef(new Map<string, number>());
  const [measured, remeasure] = useReducer((n: number) => n + 1, 0);
  // Null until the element's size has been read: the first pass, before
  // the element exists, draws only the kept items (they are read at once,
  // before anything is painted), never the whole list.
  const [view, setView] = useState<View | null>(null);
  const width = view?.width ?? 0;
  const elements = useRef(new Map<string, HTMLElement>());
  const observer = useRef<ResizeObserver | null>(null);
  // A programmatic scroll that later measurements may still move.
  const target = useRef<{ index: number; align: Alignment; behavior: ScrollBehavior; extent?: number; offset?: number } | null>(null);

  const offsets = useMemo(() => {
    void measured;
    const out = new Float64Array(keys.length + 1);
    // Whole pixels, as heights are measured, so every item starts on one
    // whichever of them have been measured yet.
    for (let i = 0; i < keys.length; i++) out[i + 1] = out[i] + (heights.current.get(keys[i]) ?? Math.round(estimate(i, width)));
    return out;
  }, [keys, estimate, width, measured]);
  const latestOffsets = useRef(offsets);
  latestOffsets.current = offsets;

  const indexAt = useCallback((y: number) => {
    const o = latestOffsets.current;
    let lo = 0;
    let hi = o.length - 2;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (o[mid] <= y) lo = mid;
      else hi = mid - 1;
    }
    return Math.max(0, lo);
  }, []);

  useLayoutEffect(() => {
    const element = scrollRef.current;
    if (!element) return;
    let frame = 0;
    const read = () => {
      frame = 0;
      setView((v) =>
        v && v.top === element.scrollTop && v.height === element.clientHeight && v.width === element.clientWidth
          ? v
          : { top: element.scrollTop, height: element.clientHeight, width: element.clientWidth },
      );
    };
    read();
    const onScroll = () => {
      if (frame === 0) frame = requestAnimationFrame(read);
    };
    // A scroll the user makes himself ends the wait for a programmatic one.
    const onUserScroll = () => (target.current = null);
    element.addEventListener("scroll", onScroll, { passive: true });
    element.addEventListener("wheel", onUserScroll, { passive: true });
    element.addEventListener("touchmove", onUserScroll, { passive: true });
    const resize = typeof ResizeObserver === "function" ? new ResizeObserver(read) : null;
    resize?.observe(element);
    return () => {
      if (frame !== 0) cancelAnimationFrame(frame);
      element.removeEventListener("scroll", onScroll);
      element.removeEventListener("wheel", onUserScroll);
      element.removeEventListener("touchmove", onUserScroll);
      resize?.disconnect();
    };
  }, [scrollRef]);

  const topFor = useCallback(
    (index: number, align: Alignment, extent?: number, offset = 0) => {
      const element = scrollRef.current;
      const o = latestOffsets.current;
      if (!element || index < 0 || index >= o.length - 1) return null;
      const start = origin + o[index];
      const size = extent ?? o[index + 1] - o[index];
      const viewHeight = element.clientHeight;
      const current = element.scrollTop;
      let top = start + offset;
      if (align === "center") top = start + size / 2 - viewHeight / 2;
      else if (align === "end") top = start + size - viewHeight;
      else if (align === "nearest") top = start < current ? start : start + size > current + viewHeight ? start + size - viewHeight : current;
      // Whole pixels, so a place noted and scrolled back to is the same.
      return Math.round(Math.max(0, Math.min(top, element.scrollHeight - viewHeight)));
    },
    [origin, scrollRef],
  );

  const scrollToIndex = useCallback(
    (index: number, align: Alignment, behavior: ScrollBehavior, extent?: number) => {
      const element = scrollRef.current;
      const top = topFor(index, align, extent);
      if (!element || top === null) return;
      target.current = { index, align, behavior, extent };
      element.scrollTo?.({ top, behavior });
    },
    [scrollRef, topFor],
  );

  // Heights of drawn items; an item above the view that grows or shrinks
  // moves the view with it, so what the user looks at stays in place.
  const onResize = useCallback(
    (entries: ResizeObserverEntry[]) => {
      const element = scrollRef.current;
      let shift = 0;
      let changed = false;
      for (const entry of entries) {
        const node = entry.target as HTMLElement;
        const key = node.dataset.windowKey;
        if (key === undefined || elements.current.get(key) !== node) continue;
        const height = node.offsetHeight;
        const before = heights.current.get(key);
        if (before === height) continue;
        const index = Number(node.dataset.windowIndex);
        const o = latestOffsets.current;
        if (element && target.current === null && origin + o[index + 1] <= element.scrollTop) shift += height - (o[index + 1] - o[index]);
        heights.current.set(key, height);
        changed = true;
      }
      if (!changed) return;
      if (element && shift !== 0) element.scrollTo?.({ top: element.scrollTop + shift, behavior: "instant" });
      remeasure();
    },
    [origin, scrollRef],
  );

  useEffect(() => {
    if (typeof ResizeObserver !== "function") return;
    const resize = new ResizeObserver(onResize);
    observer.current = resize;
    for (const node of elements.current.values()) resize.observe(node);
    return () => {
      resize.disconnect();
      observer.current = null;
    };
  }, [onResize]);

  // A scroll still on its way to an item follows the item as the heights
  // before it become known.
  useLayoutEffect(() => {
    const goal = target.current;
    const element = scrollRef.current;
    if (!goal || !element) return;
    const top = topFor(goal.index, goal.align, goal.extent, goal.offset);
    if (top === null || Math.abs(top - element.scrollTop) < 0.5) {
      if (top !== null) target.current = null;
      return;
    }
    element.scrollTo?.({ top, behavior: goal.behavior === "instant" ? "instant" : "smooth" });
  }, [measured, scrollRef, topFor]);

  const refs = useRef(new Map<string, (element: HTMLElement | null) => void>());
  const measure = useCallback((key: string) => {
    let ref = refs.current.get(key);
    if (!ref) {
      ref = (element: HTMLElement | null) => {
        const before = elements.current.get(key);
        if (before && before !== element) observer.current?.unobserve(before);
        if (element) {
          elements.current.set(key, element);
          observer.current?.observe(element);
        } else {
          elements.current.delete(key);
          refs.current.delete(key);
        }
      };
      refs.current.set(key, ref);
    }
    return ref;
  }, []);

  const placeInView = useCallback(() => {
    const element = scrollRef.current;
    if (!element) return { index: 0, offset: 0 };
    const index = indexAt(element.scrollTop - origin);
    return { index, offset: Math.round(element.scrollTop - origin - (latestOffsets.current[index] ?? 0)) };
  }, [indexAt, origin, scrollRef]);

  const scrollToPlace = useCallback(
    (index: number, offset: number) => {
      const element = scrollRef.current;
      const top = topFor(index, "start", undefined, offset);
      if (!element || top === null) return;
      target.current = { index, align: "start", behavior: "instant", offset };
      element.scrollTo?.({ top, behavior: "instant" });
    },
    [scrollRef, topFor],
  );

  const items = useMemo(() => {
    const count = keys.length;
    const shown = new Set<number>();
    if (view !== null) {
      const all = view.height < NO_LAYOUT;
      const from = all ? 0 : indexAt(Math.max(0, view.top - origin - overscan));
      const to = all ? count - 1 : indexAt(view.top - origin + view.height + overscan);
      for (let i = from; i <= to && i < count; i++) shown.add(i);
    }
    for (const i of keep) if (i >= 0 && i < count) shown.add(i);
    return [...shown].sort((a, b) => a - b).map((index) => ({ index, key: keys[index], top: offsets[index] }));
    // keep is compared by content: a new array of the same indices draws nothing new.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [keys, offsets, view, overscan, origin, indexAt, keep.join(",")]);

  return { totalHeight: offsets[keys.length], items, measure, scrollToIndex, placeInView, scrollToPlace };
}
