import { setBridgeForTests } from "../bridge/bridge";
import { SimulatedCore } from "../bridge/testing/simulatedCore";

// A fresh simulated core behind the page's bridge for one test.
export function startSimulatedCore(): SimulatedCore {
  const core = new SimulatedCore();
  setBridgeForTests(core.bridge());
  return core;
}

// Lets pending promise callbacks and React updates run.
export async function settle(): Promise<void> {
  for (let i = 0; i < 5; i++) await Promise.resolve();
}
