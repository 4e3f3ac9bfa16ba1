// The fields of a step record the screenshot viewer reads (is_masked it only
// sets). last_updated is the page's own: the time a masked image was saved,
// used as cache-buster.
export interface ViewerStep {
  id: string;
  project_id: string;
  image_path: string;
  action_type?: string | null;
  click_x?: number | null;
  click_y?: number | null;
  viewport_zoom?: number | null;
  viewport_x?: number | null;
  viewport_y?: number | null;
  is_masked?: boolean;
  last_updated?: number | null;
}

export interface Point {
  x: number;
  y: number;
}

export function clickPointOf(step: ViewerStep): Point | null {
  const { click_x: x, click_y: y } = step;
  return typeof x === "number" && typeof y === "number" ? { x, y } : null;
}

const MARKED_ACTIONS = new Set(["click", "double_click", "right_click"]);

export function showsClickMarker(step: ViewerStep): boolean {
  return MARKED_ACTIONS.has(step.action_type ?? "") && clickPointOf(step) !== null;
}
