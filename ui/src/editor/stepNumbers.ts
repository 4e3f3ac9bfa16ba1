import { isInformationStep, type Step } from "../records/step";

// Ordinary steps count 1, 2, 3 ... in the order shown; information steps get
// 0 (drawn as "i") and use no number. Numbers are never stored.
export function stepNumbers(steps: readonly Pick<Step, "action_type">[]): number[] {
  let next = 0;
  return steps.map((step) => (isInformationStep(step) ? 0 : ++next));
}
