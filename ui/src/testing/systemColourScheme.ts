// jsdom has no matchMedia: a stand-in whose dark preference tests can flip.
type Listener = (event: { matches: boolean }) => void;

let prefersDark = false;
const listeners = new Set<Listener>();

export function setSystemPrefersDark(dark: boolean): void {
  prefersDark = dark;
  for (const listener of [...listeners]) listener({ matches: dark });
}

export function systemSchemeListenerCount(): number {
  return listeners.size;
}

export function installMatchMedia(): void {
  prefersDark = false;
  listeners.clear();
  window.matchMedia = ((query: string) => ({
    media: query,
    get matches() {
      return query.includes("dark") ? prefersDark : false;
    },
    onchange: null,
    addEventListener: (_type: string, listener: Listener) => listeners.add(listener),
    removeEventListener: (_type: string, listener: Listener) => listeners.delete(listener),
    addListener: (listener: Listener) => listeners.add(listener),
    removeListener: (listener: Listener) => listeners.delete(listener),
    dispatchEvent: () => true,
  })) as unknown as typeof window.matchMedia;
}
