import { InfoIcon } from "../icons/icons";
import { tint } from "./stepColours";

interface StepBadgeProps {
  number: number;
  active: boolean;
  size: 24 | 36;
  colour: string;
  textColour: string;
  // In the side list an information step reads "i"; a card shows the icon.
  informationAsIcon?: boolean;
}

// The round number of a step: filled and slightly larger while it is the active step.
export function StepBadge({ number, active, size, colour, textColour, informationAsIcon }: StepBadgeProps) {
  return (
    <span
      data-testid="step-badge"
      data-active={active || undefined}
      className="flex shrink-0 items-center justify-center rounded-full border text-sm font-bold transition-transform"
      style={{
        width: size,
        height: size,
        backgroundColor: active ? colour : tint(colour, "1A"),
        borderColor: active ? colour : size === 24 ? tint(colour, "66") : colour,
        color: active ? textColour : colour,
        transform: active ? "scale(1.1)" : undefined,
      }}
    >
      {number > 0 ? number : informationAsIcon ? <InfoIcon width={18} height={18} /> : "i"}
    </span>
  );
}
