import { localizeInstruction, type Translate } from "./localizeInstruction";

interface InstructionSource {
  id: string;
  instruction_raw?: string | null;
  instruction_edited?: string | null;
}

function nonEmpty(text: string | null | undefined): string | null {
  return typeof text === "string" && text !== "" ? text : null;
}

// The instruction of every step as the page shows it, for the exports; a step
// without any text gets no entry.
export function buildInstructionOverrides(steps: readonly InstructionSource[], t: Translate): Record<string, string> {
  const overrides: Record<string, string> = {};
  for (const step of steps) {
    const text = nonEmpty(step.instruction_edited) ?? nonEmpty(step.instruction_raw);
    if (text !== null) overrides[step.id] = localizeInstruction(text, t);
  }
  return overrides;
}
