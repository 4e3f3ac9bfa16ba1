import { useEffect } from "react";
import { ModalLayer } from "../modal/ModalLayer";
import { maskingStore } from "./maskingStore";

// The layer under a screenshot being masked. The masked step's card goes
// above it with this z-index; everything else is dimmed and out of reach.
export const MASKING_LAYER_Z_INDEX = 100;
export const MASKED_CARD_Z_INDEX = MASKING_LAYER_Z_INDEX + 10;

function cancel(event: Event): void {
  event.preventDefault();
}

// Dims the page while a screenshot is masked: it counts as an open dialog,
// holds the keyboard focus on an invisible element (so masking's Escape and
// Enter still reach the window), ignores Escape and clicks, and no wheel or
// touch scrolls anything.
export function MaskingDimLayer() {
  const active = maskingStore((s) => s.activeMaskingId !== null);

  useEffect(() => {
    if (!active) return;
    const options = { passive: false, capture: true } as const;
    window.addEventListener("wheel", cancel, options);
    window.addEventListener("touchmove", cancel, options);
    return () => {
      window.removeEventListener("wheel", cancel, options);
      window.removeEventListener("touchmove", cancel, options);
    };
  }, [active]);

  if (!active) return null;
  return (
    <ModalLayer closeOnEscape={false} zIndex={MASKING_LAYER_Z_INDEX} role="presentation">
      {null}
    </ModalLayer>
  );
}
