// Guides of My Guides made by a part of the page other than the dashboard
// (kept edits restored from a notice): the dashboard lists them again.
type Handler = () => void;

const handlers = new Set<Handler>();

export function announceLocalGuidesChanged(): void {
  for (const handler of handlers) handler();
}

// The handler until the returned function is called.
export function onLocalGuidesChanged(handler: Handler): () => void {
  handlers.add(handler);
  return () => {
    handlers.delete(handler);
  };
}
