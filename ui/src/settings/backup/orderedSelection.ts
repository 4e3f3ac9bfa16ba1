// A selection of ids that remembers the order in which they were picked.
export function toggleInOrder(selected: readonly string[], id: string): string[] {
  return selected.includes(id) ? selected.filter((s) => s !== id) : [...selected, id];
}
