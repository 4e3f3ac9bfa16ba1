// The editor's selection of steps and its anchor.
export interface StepSelection {
  selected: ReadonlySet<string>;
  anchor: string | null;
}

export const NO_STEP_SELECTION: StepSelection = { selected: new Set(), anchor: null };

export function toggleStep(state: StepSelection, id: string): StepSelection {
  const selected = new Set(state.selected);
  if (!selected.delete(id)) selected.add(id);
  return { selected, anchor: id };
}

// Every step from start to target is added when the target is not selected,
// removed when it is; the anchor becomes the target in every case.
export function toggleStepRange(state: StepSelection, orderedIds: readonly string[], start: string, target: string): StepSelection {
  const a = orderedIds.indexOf(start);
  const b = orderedIds.indexOf(target);
  if (a < 0 || b < 0) return { ...state, anchor: target };
  const add = !state.selected.has(target);
  const selected = new Set(state.selected);
  for (const id of orderedIds.slice(Math.min(a, b), Math.max(a, b) + 1)) {
    if (add) selected.add(id);
    else selected.delete(id);
  }
  return { selected, anchor: target };
}

// Keeps only the ids still shown (after a reload).
export function keepShown(state: StepSelection, shownIds: readonly string[]): StepSelection {
  const shown = new Set(shownIds);
  const selected = new Set([...state.selected].filter((id) => shown.has(id)));
  const anchor = state.anchor !== null && shown.has(state.anchor) ? state.anchor : null;
  return selected.size === state.selected.size && anchor === state.anchor ? state : { selected, anchor };
}
