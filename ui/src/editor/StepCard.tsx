import { memo } from "react";
import { useTranslation } from "react-i18next";
import { TrashIcon } from "../icons/icons";
import { MASKED_CARD_Z_INDEX, maskingStore } from "../masking";
import { isInformationStep, type Step } from "../records/step";
import { storeStepViewport, withMaskSaved } from "../viewer";
import { StepBadge } from "./StepBadge";
import { tint } from "./stepColours";
import { StepDescription } from "./StepDescription";
import { StepImage } from "./StepImage";
import type { GetImageUrl } from "./stepImageUrl";
import { StepInstruction } from "./StepInstruction";
import { useInstructionText } from "./useInstructionText";

export interface StepCardProps {
  step: Step;
  stepNumber: number;
  getImageUrl: GetImageUrl;
  onDelete: (id: string) => void;
  onUpdateStep: (step: Step) => void;
  isActive: boolean;
  // The pointer entered the card.
  onHover: (id: string) => void;
  annotationColor: string;
  stepNumberColor: string;
  stepNumberTextColor: string;
  libraryId: string;
}

export function stepCardId(stepId: string): string {
  return `step-card-${stepId}`;
}

// One step in the main column: number, instruction, description and
// screenshot. Drawn again only when its own step or state changes.
export const StepCard = memo(function StepCard(props: StepCardProps) {
  const { step, stepNumber, isActive, stepNumberColor: colour, libraryId, onUpdateStep } = props;
  const { t } = useTranslation();
  const textOf = useInstructionText();
  const information = isInformationStep(step);

  // Above the masking layer while its screenshot is masked: the one card in reach.
  const masked = maskingStore((state) => state.activeMaskingId === step.id);

  const storeViewport = async (zoom: number, x: number, y: number) => {
    const stored = await storeStepViewport(step, zoom, x, y, libraryId);
    if (stored) onUpdateStep(stored);
  };

  return (
    <article
      id={stepCardId(step.id)}
      aria-label={textOf(step)}
      data-active={isActive || undefined}
      onMouseEnter={() => props.onHover(step.id)}
      className={`group relative flex gap-4 rounded-2xl border p-5 ${
        information ? "" : isActive ? "border-accent-300 bg-white shadow-md dark:border-accent-800 dark:bg-neutral-900" : "border-neutral-100 bg-white hover:shadow-sm dark:border-neutral-800 dark:bg-neutral-900"
      }`}
      style={{
        ...(information ? { backgroundColor: tint(colour, "0D"), borderColor: tint(colour, "33") } : {}),
        ...(masked ? { zIndex: MASKED_CARD_Z_INDEX } : {}),
      }}
    >
      <StepBadge number={stepNumber} active={isActive} size={36} colour={colour} textColour={props.stepNumberTextColor} informationAsIcon />
      <div className="min-w-0 flex-1 space-y-2">
        <div className="flex items-start gap-2">
          <div className="min-w-0 flex-1">
            <StepInstruction step={step} shownText={textOf(step)} libraryId={libraryId} onUpdateStep={onUpdateStep} />
          </div>
          <button
            type="button"
            title={t("stepList.deleteStep")}
            aria-label={t("stepList.deleteStep")}
            onClick={() => props.onDelete(step.id)}
            className="shrink-0 rounded-lg p-1.5 text-neutral-400 opacity-0 group-hover:opacity-100 hover:bg-red-50 hover:text-danger-strong focus-visible:opacity-100 dark:hover:bg-red-950"
          >
            <TrashIcon width={16} height={16} />
          </button>
        </div>
        <StepDescription step={step} libraryId={libraryId} onUpdateStep={onUpdateStep} />
        {step.image_path !== "NONE" && (
          <div className="mx-auto w-full max-w-[75%] pt-2">
            <StepImage
              step={step}
              getImageUrl={props.getImageUrl}
              onViewportChange={(zoom, x, y) => void storeViewport(zoom, x, y)}
              onMaskSaved={() => onUpdateStep(withMaskSaved(step))}
              libraryId={libraryId}
              annotationColor={props.annotationColor}
            />
          </div>
        )}
      </div>
    </article>
  );
});
