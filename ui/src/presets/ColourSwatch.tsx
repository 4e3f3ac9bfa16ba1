import type { ColourField, PresetColours } from "./colourRows";

// A small picture of what the colour paints in an export.
export function ColourSwatch({ field, colours, size = 28 }: { field: ColourField; colours: PresetColours; size?: number }) {
  const box = { width: size, height: size };
  if (field === "annotationColor") {
    return <span aria-hidden="true" className="inline-block shrink-0 rounded-full bg-white" style={{ ...box, boxShadow: `inset 0 0 0 2px ${colours.annotationColor}` }} />;
  }
  if (field === "titleAccentColor") {
    return (
      <span aria-hidden="true" className="inline-block shrink-0 overflow-hidden rounded border border-neutral-200 bg-white" style={box}>
        <span className="block h-1" style={{ backgroundColor: colours.titleAccentColor }} />
      </span>
    );
  }
  return (
    <span
      aria-hidden="true"
      className="inline-flex shrink-0 items-center justify-center rounded-full text-xs font-bold"
      style={{ ...box, backgroundColor: colours.stepNumberColor, color: colours.stepNumberTextColor }}
    >
      1
    </span>
  );
}
