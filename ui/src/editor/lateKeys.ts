// Keys stay with the field they were typed into. The web view hands the page
// its key presses one at a time, each after the page has finished with the
// one before, but a mouse press at once: while the page is busy, a click can
// reach it ahead of keys typed before that click, and those keys would land
// in the field the click opened. Every input event carries the time it
// happened, so a key typed before the focus moved is taken from the field
// that has the focus now and handed to the field that had it then.
import type { KeyPress } from "./typedKey";

// A field that takes keys typed into it after it lost the focus.
export type LateKeySink = (press: KeyPress) => void;

// The field (or none) that held the focus from `since` on, in event time;
// `byPointer` when a mouse press or click moved it there.
interface FocusSpan {
  field: string | null;
  since: number;
  byPointer: boolean;
}

const FIELD_ATTRIBUTE = "data-typed-field";
// How far back the spans reach: far longer than any queue of keys waits.
const SPAN_HISTORY_MS = 30_000;

const sinks = new Map<string, LateKeySink>();
let spans: FocusSpan[] = [{ field: null, since: Number.NEGATIVE_INFINITY, byPointer: false }];
// The input event being handled, for the focus changes it makes.
let cause: { time: number; pointer: boolean } | null = null;
let watchers = 0;

export function typedFieldProps(fieldKey: string): { [FIELD_ATTRIBUTE]: string } {
  return { [FIELD_ATTRIBUTE]: fieldKey };
}

function fieldOf(target: EventTarget | null): string | null {
  return target instanceof Element ? (target.closest(`[${FIELD_ATTRIBUTE}]`)?.getAttribute(FIELD_ATTRIBUTE) ?? null) : null;
}

function enter(field: string | null): void {
  const last = spans[spans.length - 1];
  if (last.field === field) return;
  const since = cause?.time ?? performance.now();
  // Event times only grow; a span never starts before the one it follows.
  spans.push({ field, since: Math.max(since, last.since), byPointer: cause?.pointer ?? false });
  const horizon = since - SPAN_HISTORY_MS;
  while (spans.length > 2 && spans[1].since < horizon) spans.shift();
}

function spanAt(time: number): FocusSpan {
  for (let i = spans.length - 1; i > 0; i--) if (spans[i].since <= time) return spans[i];
  return spans[0];
}

// The field's own key handling is done with (Enter, Escape): what is typed
// after this belongs to no field until the focus enters one.
export function leaveTypedField(fieldKey: string): void {
  if (spans[spans.length - 1].field === fieldKey) enter(null);
}

export function registerTypedField(fieldKey: string, sink: LateKeySink): () => void {
  sinks.set(fieldKey, sink);
  return () => {
    if (sinks.get(fieldKey) === sink) sinks.delete(fieldKey);
  };
}

function remember(event: Event): void {
  const noted = { time: event.timeStamp, pointer: event.type !== "keydown" };
  cause = noted;
  // Focus changes made later (after a save has answered) have no cause.
  setTimeout(() => {
    if (cause === noted) cause = null;
  }, 0);
}

// Only a focus the pointer moved is guarded: a press can overtake keys, and
// its time is an event time like theirs.
function onKeyDown(event: KeyboardEvent): void {
  const span = spanAt(event.timeStamp);
  const current = spans[spans.length - 1];
  if (current.byPointer && span !== current && !event.isComposing && span.field !== fieldOf(document.activeElement)) {
    // Typed before the focus moved here: not this field's key.
    event.preventDefault();
    event.stopImmediatePropagation();
    if (span.field !== null) sinks.get(span.field)?.(event);
    return;
  }
  remember(event);
}

function onFocusIn(event: FocusEvent): void {
  enter(fieldOf(event.target));
}

function onFocusOut(event: FocusEvent): void {
  if (event.relatedTarget === null && fieldOf(event.target) !== null) enter(null);
}

// Listens while the editor is shown; returns the way to stop.
export function watchTypedFields(): () => void {
  if (watchers++ === 0) {
    spans = [{ field: fieldOf(document.activeElement), since: Number.NEGATIVE_INFINITY, byPointer: false }];
    window.addEventListener("keydown", onKeyDown, true);
    window.addEventListener("mousedown", remember, true);
    window.addEventListener("mouseup", remember, true);
    window.addEventListener("click", remember, true);
    window.addEventListener("focusin", onFocusIn, true);
    window.addEventListener("focusout", onFocusOut, true);
  }
  return () => {
    if (--watchers > 0) return;
    window.removeEventListener("keydown", onKeyDown, true);
    window.removeEventListener("mousedown", remember, true);
    window.removeEventListener("mouseup", remember, true);
    window.removeEventListener("click", remember, true);
    window.removeEventListener("focusin", onFocusIn, true);
    window.removeEventListener("focusout", onFocusOut, true);
  };
}
