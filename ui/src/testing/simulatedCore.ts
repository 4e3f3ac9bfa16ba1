import { act } from "@testing-library/react";
import { setBridgeForTests } from "../bridge/bridge";
import { SimulatedCore } from "../bridge/testing/simulatedCore";

// A fresh simulated core behind the page's bridge for one test.
export function startSimulatedCore(): SimulatedCore {
  const core = new SimulatedCore();
  setBridgeForTests(core.bridge());
  return core;
}

// Lets pending answers of the simulated core and the updates they cause run.
export async function settle(): Promise<void> {
  await act(async () => {
    for (let i = 0; i < 20; i++) await Promise.resolve();
  });
}
