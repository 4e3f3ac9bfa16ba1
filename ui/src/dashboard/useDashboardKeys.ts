import { useEffect, useRef } from "react";
import { isAnyModalOpen } from "../modal/modalStack";
import { isTextEntry, scrollToElement } from "../keys/isTextEntry";
import { selectRange, type GuideSelection } from "./guideSelection";
import { rowElementId } from "./selectionKeys";

export interface DashboardKeyTarget {
  loading: boolean;
  visibleKeys: string[];
  selection: GuideSelection;
  setSelection: (selection: GuideSelection) => void;
  openKey: (key: string) => void;
  askDeleteKey: (key: string) => void;
  askBulkDelete: () => void;
}

type MoveKey = "Home" | "End" | "ArrowUp" | "ArrowDown";

function moveTarget(key: MoveKey, keys: string[], focused: string | null): string | null {
  const at = focused === null ? -1 : keys.indexOf(focused);
  switch (key) {
    case "Home":
      return keys[0];
    case "End":
      return keys[keys.length - 1];
    case "ArrowUp":
      return at < 0 ? keys[keys.length - 1] : at > 0 ? keys[at - 1] : null;
    case "ArrowDown":
      return at < 0 ? keys[0] : at < keys.length - 1 ? keys[at + 1] : null;
  }
}

const SCROLL_BLOCK: Record<MoveKey, ScrollLogicalPosition> = { Home: "start", End: "end", ArrowUp: "nearest", ArrowDown: "nearest" };

function move(event: KeyboardEvent, key: MoveKey, s: DashboardKeyTarget): void {
  if (s.visibleKeys.length === 0) return;
  event.preventDefault();
  const target = moveTarget(key, s.visibleKeys, s.selection.focused);
  if (target === null) return;
  let next = s.selection;
  if (event.shiftKey) {
    const start = key === "Home" || key === "End" ? next.focused : (next.anchor ?? next.focused);
    if (start !== null) next = selectRange(next, s.visibleKeys, start, target);
  }
  s.setSelection({ ...next, focused: target });
  requestAnimationFrame(() => scrollToElement(rowElementId(target), SCROLL_BLOCK[key]));
}

function onKey(event: KeyboardEvent, s: DashboardKeyTarget): void {
  const { selection } = s;
  switch (event.key) {
    case "Escape":
      s.setSelection(selection.selected.size > 0 ? { selected: new Set(), anchor: null, focused: null } : { ...selection, focused: null });
      return;
    case "Enter":
      if (selection.focused === null) return;
      event.preventDefault();
      s.openKey(selection.focused);
      return;
    case "Delete":
    case "Backspace":
      if (selection.selected.size > 0) s.askBulkDelete();
      else if (selection.focused !== null) s.askDeleteKey(selection.focused);
      return;
    case "Home":
    case "End":
    case "ArrowUp":
    case "ArrowDown":
      move(event, event.key, s);
  }
}

// The dashboard's keyboard map, on the window for as long as it is shown;
// it stays out of the way of dialogs and of text being typed.
export function useDashboardKeys(target: DashboardKeyTarget): void {
  const latest = useRef(target);
  latest.current = target;
  useEffect(() => {
    const handler = (event: KeyboardEvent) => {
      if (latest.current.loading || isAnyModalOpen()) return;
      if (isTextEntry(document.activeElement) || isTextEntry(event.target)) return;
      onKey(event, latest.current);
    };
    window.addEventListener("keydown", handler);
    return () => window.removeEventListener("keydown", handler);
  }, []);
}
