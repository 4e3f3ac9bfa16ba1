import { memo } from "react";
import { useTranslation } from "react-i18next";
import { invoke } from "../bridge/bridge";
import { invokeWithRetry } from "../ipc/invokeWithRetry";
import { LinkedText } from "../links/LinkedText";
import { linkifyPlainText } from "../links/linkifyPlainText";
import type { Step } from "../records/step";
import { MAX_STEP_DESCRIPTION_CHARS } from "../records/textLimits";
import { AutoGrowTextArea } from "./AutoGrowTextArea";
import { useFieldEditing } from "./useFieldEditing";
import { useLatest } from "./useLatest";

interface StepDescriptionProps {
  step: Step;
  libraryId: string;
  onUpdateStep: (step: Step) => void;
}

// The description under a card's heading. Ctrl+Enter or leaving the text
// area saves (plain Enter is a line break); Escape drops the typed text.
export const StepDescription = memo(function StepDescription({ step, libraryId, onUpdateStep }: StepDescriptionProps) {
  const { t } = useTranslation();
  const latest = useLatest({ step, libraryId, onUpdateStep });
  const stored = step.description ?? "";
  const field = useFieldEditing({
    fieldKey: `step-description:${step.id}`,
    stored,
    multiline: true,
    maxLength: MAX_STEP_DESCRIPTION_CHARS,
    save: async (typed) => {
      const { step: now, libraryId: library, onUpdateStep: update } = latest.current;
      const text = linkifyPlainText(typed.trim());
      if (text === (now.description ?? "")) return true;
      const description = text === "" ? null : text;
      try {
        await invokeWithRetry(() => invoke("update_step_description", { id: now.id, projectId: now.project_id, description, libraryId: library }));
        update({ ...latest.current.step, description });
        return true;
      } catch (error) {
        console.error("Failed to update step description:", error);
        return false;
      }
    },
  });

  if (field.editing) {
    return (
      <div>
        <AutoGrowTextArea
          minHeight={80}
          {...field.inputProps}
          placeholder={t("sortableStep.stepDescriptionPlaceholder")}
          className="w-full resize-none rounded-lg border border-accent-600 bg-white px-2 py-1 text-sm italic outline-none dark:bg-neutral-950"
        />
        <p className="mt-1 text-xs text-neutral-500">{t("sortableStep.ctrlEnterSave")}</p>
      </div>
    );
  }
  return (
    <p onClick={field.start} className="cursor-text text-sm whitespace-pre-line text-neutral-600 italic dark:text-neutral-400">
      {stored === "" ? t("sortableStep.clickToAddDescription") : <LinkedText text={stored} />}
    </p>
  );
});
