import type { Step } from "../records/step";

// The list with one step moved to where another stood; the steps between
// shift by one. Unknown ids give the list unchanged.
export function moveStep(steps: Step[], movedId: string, targetId: string): Step[] {
  const from = steps.findIndex((s) => s.id === movedId);
  const to = steps.findIndex((s) => s.id === targetId);
  if (from < 0 || to < 0 || from === to) return steps;
  const next = [...steps];
  const [moved] = next.splice(from, 1);
  next.splice(to, 0, moved);
  return next;
}

// Positions counted from 1, closing the gaps a recording may have left.
export function renumbered(steps: Step[]): Step[] {
  return steps.map((step, index) => ({ ...step, order_index: index + 1 }));
}

// Where a new step goes: before the first step takes its place, after step
// i the place behind it (the core moves the later steps down).
export function insertOrderIndex(steps: readonly Step[], after: number | null): number {
  if (after === null) return steps[0]?.order_index ?? 1;
  return steps[after].order_index + 1;
}

// The list as the core holds it after inserting `step` at its order index:
// every step from that index on one place down, the new one in front of them.
export function withInserted(steps: readonly Step[], step: Step): Step[] {
  const at = steps.findIndex((s) => s.order_index >= step.order_index);
  const shifted = steps.map((s) => (s.order_index >= step.order_index ? { ...s, order_index: s.order_index + 1 } : s));
  const index = at === -1 ? shifted.length : at;
  return [...shifted.slice(0, index), step, ...shifted.slice(index)];
}
