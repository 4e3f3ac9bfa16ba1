// Keys stay with the field they were typed into. The web view hands the page
// its key presses one at a time, each after the page has finished with the
// one before, but a mouse press at once: while the page is busy, a click can
// reach it ahead of keys typed before that click, and those keys would land
// in the field the click opened. Every input event carries the time it
// happened, so a key typed before the focus moved is taken from the field
// that has the focus now and handed to the field that had it then.
//
// The other way round, the web view may hand the page a key typed just after
// a mouse press before the release that completes the click, or even before
// the press (the press waits until the page is done with the pointer's last
// move, a key does not): a letter typed at once after clicking a heading
// would reach the page while no field has the focus yet. Such letters are
// held until the click has been handled and go to the field it opened.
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
// From a mouse press that left the focus in no field until its click has been
// handled: the time of the press and the letters typed since.
// A press whose release the page never saw (the pointer left the window)
// holds nothing after a while.
const PRESS_HOLDS_MS = 1_000;
let pressed: { time: number; held: KeyPress[] } | null = null;
// Letters that reached the page while nothing that takes text had the focus
// and no press was known: each with its event time and when it arrived. A
// press that arrives within the hold and was stamped before them takes them.
const STRAY_HOLDS_MS = 1_000;
let stray: { press: KeyPress; time: number; arrived: number }[] = [];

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
function isLetter(event: KeyboardEvent): boolean {
  return [...event.key].length === 1 && !event.ctrlKey && !event.metaKey && !event.altKey;
}

function takesText(element: Element | null): boolean {
  return (
    element instanceof HTMLInputElement ||
    element instanceof HTMLTextAreaElement ||
    element instanceof HTMLSelectElement ||
    (element instanceof HTMLElement && element.isContentEditable)
  );
}

function pressOf({ key, ctrlKey, metaKey, altKey, shiftKey }: KeyboardEvent): KeyPress {
  return { key, ctrlKey, metaKey, altKey, shiftKey };
}

function onKeyDown(event: KeyboardEvent): void {
  if (pressed !== null && event.timeStamp - pressed.time > PRESS_HOLDS_MS) pressed = null;
  if (pressed !== null && event.timeStamp >= pressed.time && !event.isComposing && isLetter(event) && fieldOf(document.activeElement) === null) {
    event.preventDefault();
    event.stopImmediatePropagation();
    pressed.held.push(pressOf(event));
    return;
  }
  if (pressed === null && !event.isComposing && isLetter(event) && !takesText(document.activeElement)) {
    // It types into nothing, as it would; a press stamped before it that
    // arrives later hands it to the field its click opens.
    const now = performance.now();
    stray = stray.filter((s) => now - s.arrived <= STRAY_HOLDS_MS);
    stray.push({ press: pressOf(event), time: event.timeStamp, arrived: now });
  }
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

function onMouseDown(event: MouseEvent): void {
  remember(event);
  const now = performance.now();
  const typedAfter = stray.filter((s) => now - s.arrived <= STRAY_HOLDS_MS && s.time >= event.timeStamp);
  stray = [];
  pressed = { time: event.timeStamp, held: typedAfter.map((s) => s.press) };
}

// The click (if any) follows the release in the same task; what it opened has
// the focus once that task is done.
function onMouseUp(event: MouseEvent): void {
  remember(event);
  const gesture = pressed;
  setTimeout(() => {
    if (pressed === gesture) pressed = null;
  }, 0);
}

function onFocusIn(event: FocusEvent): void {
  const field = fieldOf(event.target);
  enter(field);
  const gesture = pressed;
  if (field === null || gesture === null || gesture.held.length === 0) return;
  // The letters typed since the press belong to the field the click opened.
  const held = gesture.held;
  gesture.held = [];
  queueMicrotask(() => {
    const sink = sinks.get(field);
    for (const press of held) sink?.(press);
  });
}

function onFocusOut(event: FocusEvent): void {
  if (event.relatedTarget === null && fieldOf(event.target) !== null) enter(null);
}

// Listens while the editor is shown; returns the way to stop.
export function watchTypedFields(): () => void {
  if (watchers++ === 0) {
    spans = [{ field: fieldOf(document.activeElement), since: Number.NEGATIVE_INFINITY, byPointer: false }];
    window.addEventListener("keydown", onKeyDown, true);
    pressed = null;
    stray = [];
    window.addEventListener("mousedown", onMouseDown, true);
    window.addEventListener("mouseup", onMouseUp, true);
    window.addEventListener("click", remember, true);
    window.addEventListener("focusin", onFocusIn, true);
    window.addEventListener("focusout", onFocusOut, true);
  }
  return () => {
    if (--watchers > 0) return;
    window.removeEventListener("keydown", onKeyDown, true);
    window.removeEventListener("mousedown", onMouseDown, true);
    window.removeEventListener("mouseup", onMouseUp, true);
    window.removeEventListener("click", remember, true);
    window.removeEventListener("focusin", onFocusIn, true);
    window.removeEventListener("focusout", onFocusOut, true);
  };
}
