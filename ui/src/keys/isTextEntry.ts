// Screens keep their keyboard shortcuts away from text the user is typing:
// an input element of any type, a text area or an editable element.
export function isTextEntry(target: EventTarget | Element | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.isContentEditable || target.tagName === "INPUT" || target.tagName === "TEXTAREA";
}

// Scrolls an element into view when it is there (and the engine can).
export function scrollToElement(id: string, block: ScrollLogicalPosition): void {
  document.getElementById(id)?.scrollIntoView?.({ behavior: "smooth", block });
}
