// Whether a mouse button is held down in the page: content must not move
// under a press the user has begun (a click lands where it was pressed).
// And whether the pointer moved: content moving under a resting pointer is
// no move of the user's.
let held = false;
// Where the pointer last moved to, and how often it moved to a new place.
let pointer: { x: number; y: number } | null = null;
let moves = 0;
let waiting: (() => void)[] = [];
let listening = false;

function listen(): void {
  if (listening || typeof window === "undefined") return;
  listening = true;
  window.addEventListener("pointerdown", () => (held = true), true);
  window.addEventListener("pointermove", onPointerMove, true);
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

// A browser may send a move of its own at the place the pointer rests
// (after a scroll, to update what lies under it): only a move to another
// place is one the user made.
function onPointerMove(event: PointerEvent): void {
  if (pointer !== null && pointer.x === event.screenX && pointer.y === event.screenY) return;
  pointer = { x: event.screenX, y: event.screenY };
  moves++;
}

// Counts the user's pointer moves: equal counts mean the pointer stayed where it was.
export function pointerMoves(): number {
  return moves;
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
