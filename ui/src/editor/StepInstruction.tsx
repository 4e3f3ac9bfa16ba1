import { useRef, useState, type KeyboardEvent } from "react";
import { invoke } from "../bridge/bridge";
import { invokeWithRetry } from "../ipc/invokeWithRetry";
import { LinkedText } from "../links/LinkedText";
import { linkifyPlainText } from "../links/linkifyPlainText";
import { instructionOf, type Step } from "../records/step";

interface StepInstructionProps {
  step: Step;
  shownText: string;
  libraryId: string;
  onUpdateStep: (step: Step) => void;
}

// The heading of a card; a click edits the stored text (not the translated
// one). Enter or leaving the field saves, Escape drops the typed text.
export function StepInstruction({ step, shownText, libraryId, onUpdateStep }: StepInstructionProps) {
  const [editText, setEditText] = useState<string | null>(null);
  const saving = useRef(false);
  const stored = instructionOf(step);

  const save = async () => {
    if (editText === null || saving.current) return;
    const instruction = linkifyPlainText(editText.trim());
    if (instruction === "" || instruction === stored) {
      setEditText(null);
      return;
    }
    saving.current = true;
    try {
      await invokeWithRetry(() => invoke("update_step_instruction", { id: step.id, projectId: step.project_id, instruction, libraryId }));
      onUpdateStep({ ...step, instruction_edited: instruction });
      setEditText(null);
    } catch (error) {
      console.error("Failed to update step instruction:", error);
    } finally {
      saving.current = false;
    }
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      void save();
    } else if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      setEditText(null);
    }
  };

  if (editText !== null) {
    return (
      <input
        type="text"
        value={editText}
        autoFocus
        onFocus={(event) => event.currentTarget.select()}
        onChange={(event) => setEditText(event.target.value)}
        onKeyDown={onKeyDown}
        onBlur={() => void save()}
        className="w-full rounded-lg border border-accent-600 bg-white px-2 py-1 text-lg font-semibold outline-none dark:bg-neutral-950"
      />
    );
  }
  return (
    <h3 onClick={() => setEditText(stored)} className="cursor-text text-lg font-semibold break-words text-neutral-900 dark:text-neutral-100">
      <LinkedText text={shownText} />
    </h3>
  );
}
