import { useCallback } from "react";
import { useTranslation } from "react-i18next";
import { localizeInstruction } from "../instructions/localizeInstruction";
import { instructionOf, type Step } from "../records/step";

// A step's instruction as the page shows it, in the current language; the
// same function until the language changes.
export function useInstructionText(): (step: Step) => string {
  const { t } = useTranslation();
  return useCallback((step: Step) => localizeInstruction(instructionOf(step), (key, values) => t(key, values ?? {})), [t]);
}
