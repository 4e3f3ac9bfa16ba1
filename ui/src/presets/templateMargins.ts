// Margin rules of a page template, in percent of the page height: the header
// at most 25, the footer at most 15, so the content keeps at least 60.
export const HEADER_MAX = 25;
export const FOOTER_MAX = 15;
const CONTENT_MIN = 60;

const clamp = (value: number, max: number) => (Number.isFinite(value) ? Math.min(Math.max(value, 0), max) : 0);

export function clampTemplateMargins(header: number, footer: number): { header: number; footer: number } {
  return { header: clamp(header, HEADER_MAX), footer: clamp(footer, FOOTER_MAX) };
}

// The heights while one line is dragged to y (percent from the page's top).
export function draggedMargins(line: "header" | "footer", y: number, header: number, footer: number): { header: number; footer: number } {
  const pointer = Math.min(Math.max(y, 0), 100);
  if (line === "header") return clampTemplateMargins(Math.min(pointer, 100 - footer - CONTENT_MIN, HEADER_MAX), footer);
  return clampTemplateMargins(header, Math.min(100 - pointer, 100 - header - CONTENT_MIN, FOOTER_MAX));
}
