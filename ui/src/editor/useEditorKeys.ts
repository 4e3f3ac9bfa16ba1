import { useEffect, useRef } from "react";
import { isTextEntry } from "../keys/isTextEntry";
import { isAnyModalOpen } from "../modal/modalStack";

export interface EditorKeyTarget {
  readOnly: boolean;
  stepIds: string[];
  activeStepId: string | null;
  anchor: string | null;
  hasSelection: boolean;
  // Closes the title field, else the description field; false when neither is open.
  closeHeaderField: () => boolean;
  clearSelection: () => void;
  leave: () => void;
  askDeleteSelection: () => void;
  askDeleteStep: (id: string) => void;
  // Makes the target active and scrolls its card, toggling the range from start first.
  goTo: (target: string, block: ScrollLogicalPosition, rangeStart: string | null) => void;
}

type MoveKey = "Home" | "End" | "ArrowUp" | "ArrowDown";

// Steps do not wrap around; with no active step the arrows enter from the far end.
function moveTarget(key: MoveKey, ids: string[], active: string | null): string | null {
  const at = active === null ? -1 : ids.indexOf(active);
  switch (key) {
    case "Home":
      return ids[0];
    case "End":
      return ids[ids.length - 1];
    case "ArrowUp":
      return at < 0 ? ids[ids.length - 1] : at > 0 ? ids[at - 1] : null;
    case "ArrowDown":
      return at < 0 ? ids[0] : at < ids.length - 1 ? ids[at + 1] : null;
  }
}

function onEscape(event: KeyboardEvent, s: EditorKeyTarget, typing: boolean): void {
  if (s.closeHeaderField()) return;
  if (typing) return;
  else if (s.hasSelection) s.clearSelection();
  else {
    event.preventDefault();
    s.leave();
  }
}

function onMove(event: KeyboardEvent, key: MoveKey, s: EditorKeyTarget): void {
  if (s.stepIds.length === 0) return;
  event.preventDefault();
  const target = moveTarget(key, s.stepIds, s.activeStepId);
  if (target === null) return;
  const start = key === "Home" || key === "End" ? s.activeStepId : (s.anchor ?? s.activeStepId);
  const block = key === "Home" ? "start" : key === "End" ? "end" : "center";
  s.goTo(target, block, event.shiftKey ? start : null);
}

function onKey(event: KeyboardEvent, s: EditorKeyTarget): void {
  const typing = isTextEntry(document.activeElement) || isTextEntry(event.target);
  if (event.key === "Escape") return onEscape(event, s, typing);
  if (typing) return;
  switch (event.key) {
    case "Backspace":
      event.preventDefault();
      s.leave();
      return;
    case "Delete":
      if (s.hasSelection) s.askDeleteSelection();
      else if (s.activeStepId !== null) s.askDeleteStep(s.activeStepId);
      return;
    case "Home":
    case "End":
    case "ArrowUp":
    case "ArrowDown":
      onMove(event, event.key, s);
  }
}

// While a row of the step list is being dragged the arrows and Escape move
// or cancel that drag; the editor must not also walk the cards.
function isStepBeingDragged(): boolean {
  return document.querySelector('li[data-dragging="true"]') !== null;
}

// The guide editor's keys, on the window while it is shown; none act while a
// dialog is open, a step row is being dragged or the guide is read-only.
export function useEditorKeys(target: EditorKeyTarget): void {
  const latest = useRef(target);
  latest.current = target;
  useEffect(() => {
    const handler = (event: KeyboardEvent) => {
      if (isAnyModalOpen() || latest.current.readOnly || isStepBeingDragged()) return;
      onKey(event, latest.current);
    };
    window.addEventListener("keydown", handler);
    return () => window.removeEventListener("keydown", handler);
  }, []);
}
