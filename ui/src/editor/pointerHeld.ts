// Whether a mouse button is held down in the page: content must not move
// under a press the user has begun (a click lands where it was pressed).
let held = false;
let pointer: PointerAt | null = null;
let waiting: (() => void)[] = [];
let listening = false;

function listen(): void {
  if (listening || typeof window === "undefined") return;
  listening = true;
  window.addEventListener("pointerdown", () => (held = true), true);
  window.addEventListener("pointermove", (event) => (pointer = { x: event.screenX, y: event.screenY }), true);
  const release = () => {
    held = false;
    const run = waiting;
    waiting = [];
    for (const fn of run) fn();
  };
  window.addEventListener("pointerup", release, true);
  window.addEventListener("pointercancel", release, true);
  window.addEventListener("blur", release);
}

// A pointer position on the screen.
export interface PointerAt {
  x: number;
  y: number;
}

// Where the pointer last moved to, if it moved since the editor appeared.
export function pointerPosition(): PointerAt | null {
  return pointer;
}

// Runs `fn` now, or once the held button is released.
export function whenPointerFree(fn: () => void): void {
  listen();
  if (!held) fn();
  else waiting.push(fn);
}

// Starts listening; called as the editor appears, so a press made before
// the first scroll request is known.
export function followPointer(): void {
  listen();
}
