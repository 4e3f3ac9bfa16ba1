import { act, renderHook } from "@testing-library/react";
import type { ReactNode } from "react";
import { describe, expect, it, vi } from "vitest";
import type { Step } from "../records/step";
import { settle, startSimulatedCore } from "../testing/simulatedCore";
import { ToastProvider } from "../toasts/ToastProvider";
import { useGuideSteps } from "./useGuideSteps";

function guideWithSteps(orders: number[]) {
  const core = startSimulatedCore();
  const guide = core.guides.addGuide({ title: "Expenses" });
  const steps = orders.map((order_index, i) => core.guides.addStep(guide.id, { order_index, instruction_raw: `Step ${i + 1}` }));
  return { core, guide, steps };
}

async function loaded(guideId: string) {
  const wrapper = ({ children }: { children: ReactNode }) => <ToastProvider>{children}</ToastProvider>;
  const hook = renderHook(() => useGuideSteps(guideId, "local"), { wrapper });
  await act(() => hook.result.current.loadSteps());
  return hook;
}

const order = (steps: Step[]) => steps.map((s) => [s.instruction_raw, s.order_index]);

describe("reordering steps", () => {
  it("sends every step as a whole record numbered from 1, the dragged one where it was dropped", async () => {
    const { core, guide, steps } = guideWithSteps([1, 2, 10003, 10004, 10005]);
    const { result } = await loaded(guide.id);
    await act(() => result.current.reorder(steps[2].id, steps[0].id));
    const [{ steps: sent, libraryId }] = core.callsOf("update_step_order") as { steps: Step[]; libraryId: string }[];
    expect(libraryId).toBe("local");
    expect(order(sent)).toEqual([
      ["Step 3", 1],
      ["Step 1", 2],
      ["Step 2", 3],
      ["Step 4", 4],
      ["Step 5", 5],
    ]);
    expect(sent[0]).toEqual({ ...steps[2], order_index: 1 });
    expect(order(result.current.steps)).toEqual(order(sent));
    expect(order(core.guides.stepsOf(guide.id))).toEqual(order(sent));
  });

  it("sends nothing for a drop on the step itself or outside the list", async () => {
    const { core, guide, steps } = guideWithSteps([1, 2]);
    const { result } = await loaded(guide.id);
    await act(() => result.current.reorder(steps[0].id, steps[0].id));
    await act(() => result.current.reorder(steps[0].id, null));
    expect(core.callsOf("update_step_order")).toEqual([]);
  });

  it("shows the order before the drag again when the core refuses it", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { core, guide, steps } = guideWithSteps([1, 2, 3]);
    core.guides.failOn("update_step_order", "Project is locked by another user.");
    const { result } = await loaded(guide.id);
    await act(() => result.current.reorder(steps[0].id, steps[2].id));
    expect(order(result.current.steps)).toEqual([
      ["Step 1", 1],
      ["Step 2", 2],
      ["Step 3", 3],
    ]);
    expect(console.error).toHaveBeenCalledWith("Failed to auto-save new order:", "Project is locked by another user.");
  });

  it("writes back a step's masked flag once the page's record carries it", async () => {
    const { core, guide, steps } = guideWithSteps([1, 2]);
    const { result } = await loaded(guide.id);
    act(() => result.current.replaceStep({ ...result.current.steps[0], is_masked: true, last_updated: 1700000000000 }));
    await act(() => result.current.reorder(steps[1].id, steps[0].id));
    const [{ steps: sent }] = core.callsOf("update_step_order") as { steps: Step[] }[];
    expect(sent.map((s) => s.is_masked)).toEqual([false, true]);
    expect(core.guides.stepsOf(guide.id).map((s) => s.is_masked)).toEqual([false, true]);
    await settle();
  });
});
