// The dashboard's selection: selected keys in the order they were selected,
// the anchor of Shift ranges and the keyboard's focused row.
export interface GuideSelection {
  selected: ReadonlySet<string>;
  anchor: string | null;
  focused: string | null;
}

export const EMPTY_SELECTION: GuideSelection = { selected: new Set(), anchor: null, focused: null };

export function toggleKey(state: GuideSelection, key: string): GuideSelection {
  const selected = new Set(state.selected);
  if (!selected.delete(key)) selected.add(key);
  return { selected, anchor: key, focused: key };
}

// Every visible key from `from` to `to` is selected when `to` was not, and
// deselected when it was; either end missing from the view changes only the
// anchor and the focus.
export function selectRange(state: GuideSelection, visibleKeys: readonly string[], from: string, to: string): GuideSelection {
  const a = visibleKeys.indexOf(from);
  const b = visibleKeys.indexOf(to);
  if (a < 0 || b < 0) return { ...state, anchor: to, focused: to };
  const select = !state.selected.has(to);
  const selected = new Set(state.selected);
  for (const key of visibleKeys.slice(Math.min(a, b), Math.max(a, b) + 1)) {
    if (select) selected.add(key);
    else selected.delete(key);
  }
  return { selected, anchor: to, focused: to };
}

export function allVisibleSelected(state: GuideSelection, visibleKeys: readonly string[]): boolean {
  return visibleKeys.length > 0 && visibleKeys.every((key) => state.selected.has(key));
}

// Hidden selected keys stay as they are.
export function toggleAllVisible(state: GuideSelection, visibleKeys: readonly string[]): GuideSelection {
  const selected = new Set(state.selected);
  if (allVisibleSelected(state, visibleKeys)) {
    for (const key of visibleKeys) selected.delete(key);
    return { ...state, selected, anchor: null };
  }
  for (const key of visibleKeys) selected.add(key);
  return { ...state, selected, anchor: visibleKeys[visibleKeys.length - 1] ?? null };
}

export function withoutKeys(state: GuideSelection, keys: Iterable<string>): GuideSelection {
  const gone = new Set(keys);
  const selected = new Set([...state.selected].filter((key) => !gone.has(key)));
  return { ...state, selected, anchor: state.anchor !== null && gone.has(state.anchor) ? null : state.anchor };
}
