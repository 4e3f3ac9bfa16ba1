// One step of a guide as the core sends it; whole records go back through
// update_step_order. last_updated is the page's own: the time a masked
// screenshot was saved, used to load the new file.
export type Step = {
  id: string;
  project_id: string;
  order_index: number;
  action_type: string | null;
  instruction_raw: string | null;
  instruction_edited: string | null;
  window_title: string | null;
  process_name: string | null;
  image_path: string;
  click_x: number | null;
  click_y: number | null;
  is_masked: boolean;
  description: string | null;
  viewport_zoom: number | null;
  viewport_x: number | null;
  viewport_y: number | null;
  last_updated?: number;
};

export function isInformationStep(step: Pick<Step, "action_type">): boolean {
  return (step.action_type ?? "").toLowerCase() === "information";
}

// The edited text when there is one, else the recorded one.
export function instructionOf(step: Pick<Step, "instruction_raw" | "instruction_edited">): string {
  if (step.instruction_edited) return step.instruction_edited;
  return step.instruction_raw ?? "";
}
