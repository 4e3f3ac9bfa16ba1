import { useEffect, useState } from "react";

const FLASH_MS = 500;

// True from a capture until 500 ms after the last of a burst of captures.
export function useCaptureFlash(lastCaptureTime: number): boolean {
  const [flash, setFlash] = useState(false);

  useEffect(() => {
    if (lastCaptureTime <= 0) return;
    const on = setTimeout(() => setFlash(true), 0);
    const off = setTimeout(() => setFlash(false), FLASH_MS);
    return () => {
      clearTimeout(on);
      clearTimeout(off);
    };
  }, [lastCaptureTime]);

  return flash;
}
