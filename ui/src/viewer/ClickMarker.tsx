import { FRAME_H, FRAME_W, type View } from "../shared/framing";
import type { Point } from "../shared/viewerStep";

const RADIUS = 22;
const STROKE_WIDTH = 3;

// A ring round the click, of fixed size whatever the zoom, cut at the frame.
export function ClickMarker({ click, view, color, transition }: { click: Point; view: View; color: string; transition: string }) {
  const cx = view.x + click.x * view.z;
  const cy = view.y + click.y * view.z;
  return (
    <svg
      data-testid="click-marker"
      width={FRAME_W}
      height={FRAME_H}
      viewBox={`0 0 ${FRAME_W} ${FRAME_H}`}
      className="pointer-events-none absolute top-0 left-0"
      aria-hidden="true"
    >
      <g style={{ transform: `translate(${cx}px, ${cy}px)`, transition }}>
        <circle cx={0} cy={0} r={RADIUS} fill="none" stroke={color} strokeWidth={STROKE_WIDTH} />
      </g>
    </svg>
  );
}
