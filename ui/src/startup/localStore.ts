// Local storage that may be unavailable or refuse writes: reads give null,
// failed writes are dropped (the caller's state in memory stays right).
export function readLocal(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeLocal(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // Storage full or disabled: the value is lost at the next start only.
  }
}
