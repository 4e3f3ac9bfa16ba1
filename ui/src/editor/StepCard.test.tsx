import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { Step } from "../records/step";
import { settle, startSimulatedCore } from "../testing/simulatedCore";
import { StepCard } from "./StepCard";
import type { StepImageProps } from "./StepImage";

// The screenshot slot, with buttons for what the viewer reports.
vi.mock("./StepImage", () => ({
  StepImage: ({ onMaskSaved, onViewportChange }: StepImageProps) => (
    <>
      <button onClick={onMaskSaved}>mask saved</button>
      <button onClick={() => onViewportChange(1.25, 10.6, -20.4)}>view changed</button>
    </>
  ),
}));

function renderCard(step: Step, onUpdateStep = vi.fn()) {
  render(
    <StepCard
      step={step}
      stepNumber={1}
      getImageUrl={() => null}
      onDelete={vi.fn()}
      onUpdateStep={onUpdateStep}
      isActive={false}
      onHover={vi.fn()}
      annotationColor="#FFA500"
      stepNumberColor="#39a1df"
      stepNumberTextColor="#ffffff"
      libraryId="local"
    />,
  );
  return onUpdateStep;
}

describe("StepCard and its screenshot", () => {
  it("marks the step masked and gives it a new save time when the masked image is saved", () => {
    const core = startSimulatedCore();
    const guide = core.guides.addGuide({ title: "Expenses" });
    const step = core.guides.addStep(guide.id);
    vi.spyOn(Date, "now").mockReturnValue(1700000000000);
    const onUpdateStep = renderCard(step);
    fireEvent.click(screen.getByRole("button", { name: "mask saved" }));
    expect(onUpdateStep).toHaveBeenCalledWith({ ...step, is_masked: true, last_updated: 1700000000000 });
  });

  it("stores a chosen view with whole offsets", async () => {
    const core = startSimulatedCore();
    const guide = core.guides.addGuide({ title: "Expenses" });
    const step = core.guides.addStep(guide.id);
    const onUpdateStep = renderCard(step);
    fireEvent.click(screen.getByRole("button", { name: "view changed" }));
    await settle();
    expect(core.callsOf("update_step_viewport")).toEqual([{ id: step.id, projectId: guide.id, zoom: 1.25, x: 11, y: -20, libraryId: "local" }]);
    expect(onUpdateStep).toHaveBeenCalledWith({ ...step, viewport_zoom: 1.25, viewport_x: 11, viewport_y: -20 });
  });

  it("has no screenshot slot for a step without a screenshot", () => {
    startSimulatedCore();
    renderCard({ ...({} as Step), id: "s", project_id: "p", image_path: "NONE", action_type: "information", instruction_raw: "New information" } as Step);
    expect(screen.queryByRole("button", { name: "mask saved" })).toBeNull();
  });
});
