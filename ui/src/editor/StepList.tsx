import {
  closestCenter,
  DndContext,
  KeyboardSensor,
  MeasuringStrategy,
  PointerSensor,
  useSensor,
  useSensors,
  type Announcements,
  type DragEndEvent,
  type DragStartEvent,
  type Modifier,
  type UniqueIdentifier,
} from "@dnd-kit/core";
import { SortableContext, sortableKeyboardCoordinates, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { memo, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { CloseIcon, TrashIcon } from "../icons/icons";
import { ListIcon } from "../icons/guideIcons";
import type { Step } from "../records/step";
import { stepNumbers } from "./stepNumbers";
import { STEP_ROW_GAP, STEP_ROW_HEIGHT, StepListItem } from "./StepListItem";
import { useInstructionText } from "./useInstructionText";
import { useWindowedList } from "./useWindowedList";

export interface StepListProps {
  steps: Step[];
  activeStepId: string | null;
  selectedStepIds: ReadonlySet<string>;
  onStepClick: (id: string) => void;
  onToggleSelection: (id: string, shift: boolean) => void;
  onClearSelection: () => void;
  onDeleteStep: (id: string) => void;
  onBulkDelete: () => void;
  onReorder: (movedId: string, targetId: string | null) => void;
  stepNumberColor: string;
  stepNumberTextColor: string;
}

// Rows move only up and down.
const verticalOnly: Modifier = ({ transform }) => ({ ...transform, x: 0 });

const rowHeight = () => STEP_ROW_HEIGHT + STEP_ROW_GAP;
// Rows that come into view while a row is dragged take part in the drop.
const measuring = { droppable: { strategy: MeasuringStrategy.Always } };
// Rows drawn above and below the view.
const ROW_OVERSCAN_PX = 600;
// The list's padding (p-2) before its first row.
const LIST_PADDING_PX = 8;

function useStepAnnouncements(steps: Step[]): { announcements: Announcements; instructions: string } {
  const { t } = useTranslation();
  const position = (id: UniqueIdentifier | undefined) => String(steps.findIndex((s) => s.id === id) + 1);
  return {
    instructions: t("sortableList.instructions"),
    announcements: {
      onDragStart: ({ active }) => t("sortableList.pickedUp", { position: position(active.id) }),
      onDragOver: ({ over }) => (over ? t("sortableList.movedOver", { position: position(over.id) }) : undefined),
      onDragEnd: ({ active, over }) => t("sortableList.dropped", { position: position(over?.id ?? active.id) }),
      onDragCancel: () => t("sortableList.cancelled"),
    },
  };
}

// The compact list of the guide's steps beside the cards: select, drag into
// a new order, delete. The pointer must move 3 px before a drag starts; by
// keyboard a handle is picked up with Space or Enter, moved with the arrows
// and dropped with Space, Enter or Tab.
export const StepList = memo(function StepList(props: StepListProps) {
  const { steps, activeStepId, selectedStepIds, stepNumberColor, stepNumberTextColor } = props;
  const { t } = useTranslation();
  const textOf = useInstructionText();
  const numbers = useMemo(() => stepNumbers(steps), [steps]);
  const ids = useMemo(() => steps.map((s) => s.id), [steps]);
  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: 3 } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );
  const { announcements, instructions } = useStepAnnouncements(steps);
  const scrollRef = useRef<HTMLDivElement>(null);
  // The row being dragged stays drawn wherever the list scrolls.
  const [dragged, setDragged] = useState<string | null>(null);
  const activeIndex = ids.indexOf(activeStepId ?? "");
  const draggedIndex = dragged === null ? -1 : ids.indexOf(dragged);
  const keep = useMemo(() => [activeIndex, draggedIndex], [activeIndex, draggedIndex]);
  const rows = useWindowedList({ keys: ids, estimate: rowHeight, scrollRef, overscan: ROW_OVERSCAN_PX, keep, origin: LIST_PADDING_PX });
  const { scrollToIndex } = rows;

  // The active row stays in sight: at the top for the first step, at the bottom for the last.
  useEffect(() => {
    if (activeIndex < 0) return;
    const align = activeIndex === 0 ? "start" : activeIndex === ids.length - 1 ? "end" : "nearest";
    scrollToIndex(activeIndex, align, "smooth", STEP_ROW_HEIGHT);
  }, [activeIndex, ids, scrollToIndex]);

  const { onReorder } = props;
  const onDragStart = useCallback(({ active }: DragStartEvent) => setDragged(String(active.id)), []);
  const onDragEnd = useCallback(
    ({ active, over }: DragEndEvent) => {
      setDragged(null);
      onReorder(String(active.id), over ? String(over.id) : null);
    },
    [onReorder],
  );
  const onDragCancel = useCallback(() => setDragged(null), []);
  const count = selectedStepIds.size;

  return (
    <section aria-label={t("stepList.header")} className="flex min-h-0 flex-1 flex-col rounded-2xl border border-neutral-100 bg-white dark:border-neutral-800 dark:bg-neutral-900">
      <header className="flex items-center gap-2 border-b border-neutral-100 px-4 py-3 dark:border-neutral-800">
        <ListIcon width={18} height={18} className="text-accent-600" />
        <h2 className="flex-1 font-semibold">{t("stepList.header")}</h2>
        {count > 0 ? (
          <>
            <span className="text-sm font-medium text-accent-700 dark:text-accent-400">{t("dashboard.selectedCount", { count })}</span>
            <button
              type="button"
              title={t("common.deselectAll")}
              aria-label={t("common.deselectAll")}
              onClick={props.onClearSelection}
              className="rounded p-0.5 text-neutral-500 hover:bg-neutral-100 dark:hover:bg-neutral-800"
            >
              <CloseIcon width={14} height={14} />
            </button>
            <button
              type="button"
              onClick={props.onBulkDelete}
              className="inline-flex items-center gap-1 rounded-lg bg-danger-strong px-2 py-1 text-xs font-semibold text-white hover:bg-danger"
            >
              <TrashIcon width={12} height={12} />
              {t("stepList.delete")}
            </button>
          </>
        ) : (
          <span className="text-sm text-neutral-500">{t("dashboard.stepCount", { count: steps.length })}</span>
        )}
      </header>
      <DndContext
        sensors={sensors}
        collisionDetection={closestCenter}
        modifiers={[verticalOnly]}
        measuring={measuring}
        onDragStart={onDragStart}
        onDragEnd={onDragEnd}
        onDragCancel={onDragCancel}
        accessibility={{ announcements, screenReaderInstructions: { draggable: instructions } }}
      >
        <SortableContext items={ids} strategy={verticalListSortingStrategy}>
          <div ref={scrollRef} data-testid="step-rows" className="min-h-0 flex-1 overflow-y-auto p-2">
            <ol className="relative" style={{ height: Math.max(0, rows.totalHeight - STEP_ROW_GAP) }}>
              {rows.items.map(({ index, key, top }) => {
                const step = steps[index];
                return (
                  <StepListItem
                    key={key}
                    step={step}
                    number={numbers[index]}
                    text={textOf(step) || t("stepList.newStep")}
                    active={key === activeStepId}
                    selected={selectedStepIds.has(key)}
                    colour={stepNumberColor}
                    textColour={stepNumberTextColor}
                    onClick={props.onStepClick}
                    onToggle={props.onToggleSelection}
                    onDelete={props.onDeleteStep}
                    top={top}
                  />
                );
              })}
            </ol>
          </div>
        </SortableContext>
      </DndContext>
    </section>
  );
});
