// The editor's fixed colours, the same for every guide (they do not follow
// the export presets).
export const STEP_NUMBER_COLOR = "#39a1df";
export const STEP_NUMBER_TEXT_COLOR = "#ffffff";
export const CLICK_MARKER_COLOR = "#FFA500";

// A colour with a two-digit hexadecimal alpha: "0D", "1A", "33", "4D", "66".
export function tint(colour: string, alpha: "0D" | "1A" | "33" | "4D" | "66"): string {
  return `${colour}${alpha}`;
}
