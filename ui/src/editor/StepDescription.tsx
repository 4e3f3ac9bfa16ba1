import { useRef, useState, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";
import { invoke } from "../bridge/bridge";
import { invokeWithRetry } from "../ipc/invokeWithRetry";
import { LinkedText } from "../links/LinkedText";
import { linkifyPlainText } from "../links/linkifyPlainText";
import type { Step } from "../records/step";
import { AutoGrowTextArea } from "./AutoGrowTextArea";

interface StepDescriptionProps {
  step: Step;
  libraryId: string;
  onUpdateStep: (step: Step) => void;
}

// The description under a card's heading. Ctrl+Enter or leaving the text
// area saves (plain Enter is a line break); Escape drops the typed text.
export function StepDescription({ step, libraryId, onUpdateStep }: StepDescriptionProps) {
  const { t } = useTranslation();
  const [editText, setEditText] = useState<string | null>(null);
  const saving = useRef(false);
  const stored = step.description ?? "";

  const save = async () => {
    if (editText === null || saving.current) return;
    const text = linkifyPlainText(editText.trim());
    if (text === stored) {
      setEditText(null);
      return;
    }
    const description = text === "" ? null : text;
    saving.current = true;
    try {
      await invokeWithRetry(() => invoke("update_step_description", { id: step.id, projectId: step.project_id, description, libraryId }));
      onUpdateStep({ ...step, description });
      setEditText(null);
    } catch (error) {
      console.error("Failed to update step description:", error);
    } finally {
      saving.current = false;
    }
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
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
      <div>
        <AutoGrowTextArea
          minHeight={80}
          value={editText}
          placeholder={t("sortableStep.stepDescriptionPlaceholder")}
          onChange={(event) => setEditText(event.target.value)}
          onKeyDown={onKeyDown}
          onBlur={() => void save()}
          className="w-full resize-none rounded-lg border border-accent-600 bg-white px-2 py-1 text-sm italic outline-none dark:bg-neutral-950"
        />
        <p className="mt-1 text-xs text-neutral-500">{t("sortableStep.ctrlEnterSave")}</p>
      </div>
    );
  }
  return (
    <p onClick={() => setEditText(stored)} className="cursor-text text-sm whitespace-pre-line text-neutral-600 italic dark:text-neutral-400">
      {stored === "" ? t("sortableStep.clickToAddDescription") : <LinkedText text={stored} />}
    </p>
  );
}
