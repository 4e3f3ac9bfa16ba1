import { useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { memo, type CSSProperties } from "react";
import { useTranslation } from "react-i18next";
import { TrashIcon } from "../icons/icons";
import { CheckIcon, GripIcon } from "../icons/guideIcons";
import type { Step } from "../records/step";
import { StepBadge } from "./StepBadge";
import { tint } from "./stepColours";

interface StepListItemProps {
  step: Step;
  number: number;
  text: string;
  active: boolean;
  selected: boolean;
  colour: string;
  textColour: string;
  onClick: (id: string) => void;
  onToggle: (id: string, shift: boolean) => void;
  onDelete: (id: string) => void;
  // Where the row stands in the list (rows are drawn only near the view).
  top: number;
}

// Every row is this high, with this much space below it.
export const STEP_ROW_HEIGHT = 38;
export const STEP_ROW_GAP = 4;

export function stepRowId(stepId: string): string {
  return `step-row-${stepId}`;
}

// One compact row of the side list, dragged only by its handle.
export const StepListItem = memo(function StepListItem(props: StepListItemProps) {
  const { step, number, text, active, selected, colour, textColour, top } = props;
  const { t } = useTranslation();
  const { attributes, listeners, setNodeRef, setActivatorNodeRef, transform, transition, isDragging } = useSortable({
    id: step.id,
    attributes: { roleDescription: t("sortableList.roleDescription") },
  });
  const onClick = () => props.onClick(step.id);
  const place: CSSProperties = { position: "absolute", top, left: 0, right: 0, height: STEP_ROW_HEIGHT };
  return (
    <li
      ref={setNodeRef}
      id={stepRowId(step.id)}
      data-active={active || undefined}
      data-dragging={isDragging || undefined}
      className="group flex items-center gap-2 rounded-lg border px-2"
      style={{
        ...place,
        transform: CSS.Translate.toString(transform),
        transition: isDragging ? undefined : transition,
        opacity: isDragging ? 0.6 : undefined,
        zIndex: isDragging ? 20 : undefined,
        backgroundColor: active ? tint(colour, "1A") : undefined,
        borderColor: active ? tint(colour, "4D") : "transparent",
      }}
    >
      <button
        ref={setActivatorNodeRef}
        type="button"
        aria-label={text}
        {...attributes}
        {...listeners}
        className="cursor-grab touch-none rounded p-0.5 text-neutral-400 opacity-40 group-hover:opacity-100 focus-visible:opacity-100"
      >
        <GripIcon />
      </button>
      <button
        type="button"
        aria-label={t("stepList.selectStepAria", { label: text.slice(0, 64) })}
        aria-pressed={selected}
        onClick={(event) => {
          event.stopPropagation();
          props.onToggle(step.id, event.shiftKey);
        }}
        className={`flex h-4 w-4 shrink-0 items-center justify-center rounded-full border-2 ${
          selected ? "border-accent-600 bg-accent-600 text-white" : "border-neutral-300 hover:border-accent-600 dark:border-neutral-600"
        }`}
      >
        {selected && <CheckIcon width={10} height={10} strokeWidth={3} />}
      </button>
      <button type="button" tabIndex={-1} onClick={onClick} className="shrink-0 rounded-full">
        <StepBadge number={number} active={active} size={24} colour={colour} textColour={textColour} />
      </button>
      <button
        type="button"
        onClick={onClick}
        className={`min-w-0 flex-1 truncate text-left text-sm ${active ? "font-bold" : "text-neutral-700 dark:text-neutral-300"}`}
        style={active ? { color: colour } : undefined}
      >
        {text}
      </button>
      <button
        type="button"
        title={t("stepList.deleteStep")}
        aria-label={t("stepList.deleteStep")}
        onClick={(event) => {
          event.stopPropagation();
          props.onDelete(step.id);
        }}
        className="shrink-0 rounded p-1 text-neutral-400 opacity-0 group-hover:opacity-100 hover:text-danger-strong focus-visible:opacity-100"
      >
        <TrashIcon width={14} height={14} />
      </button>
    </li>
  );
});
