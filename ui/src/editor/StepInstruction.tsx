import { memo } from "react";
import { invoke } from "../bridge/bridge";
import { invokeWithRetry } from "../ipc/invokeWithRetry";
import { LinkedText } from "../links/LinkedText";
import { linkifyPlainText } from "../links/linkifyPlainText";
import { instructionOf, type Step } from "../records/step";
import { MAX_INSTRUCTION_CHARS } from "../records/textLimits";
import { useFieldEditing } from "./useFieldEditing";
import { useLatest } from "./useLatest";

interface StepInstructionProps {
  step: Step;
  shownText: string;
  libraryId: string;
  onUpdateStep: (step: Step) => void;
}

// The heading of a card; a click edits the stored text (not the translated
// one). Enter or leaving the field saves, Escape drops the typed text.
export const StepInstruction = memo(function StepInstruction({ step, shownText, libraryId, onUpdateStep }: StepInstructionProps) {
  const latest = useLatest({ step, libraryId, onUpdateStep });
  const stored = instructionOf(step);
  const field = useFieldEditing({
    fieldKey: `instruction:${step.id}`,
    stored,
    multiline: false,
    maxLength: MAX_INSTRUCTION_CHARS,
    save: async (typed) => {
      const { step: now, libraryId: library, onUpdateStep: update } = latest.current;
      const instruction = linkifyPlainText(typed.trim());
      if (instruction === "" || instruction === instructionOf(now)) return true;
      try {
        await invokeWithRetry(() => invoke("update_step_instruction", { id: now.id, projectId: now.project_id, instruction, libraryId: library }));
        update({ ...latest.current.step, instruction_edited: instruction });
        return true;
      } catch (error) {
        console.error("Failed to update step instruction:", error);
        return false;
      }
    },
  });

  if (field.editing) {
    return (
      <input
        type="text"
        {...field.inputProps}
        className="w-full rounded-lg border border-accent-600 bg-white px-2 py-1 text-lg font-semibold outline-none dark:bg-neutral-950"
      />
    );
  }
  return (
    <h3 onClick={field.start} className="cursor-text text-lg font-semibold break-words text-neutral-900 dark:text-neutral-100">
      <LinkedText text={shownText} />
    </h3>
  );
});
