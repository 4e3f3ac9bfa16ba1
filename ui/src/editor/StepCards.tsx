import { memo, useCallback, useEffect, useImperativeHandle, useMemo, useRef, useState, type Ref } from "react";
import { maskingStore } from "../masking";
import type { Step } from "../records/step";
import { InsertStepMenu, type InsertChoice } from "./InsertStepMenu";
import { StepCard } from "./StepCard";
import { CLICK_MARKER_COLOR, STEP_NUMBER_COLOR, STEP_NUMBER_TEXT_COLOR } from "./stepColours";
import type { GetImageUrl } from "./stepImageUrl";
import { useWindowedList, type Alignment } from "./useWindowedList";

// The column's handle: brings a step's card into view.
export interface StepCardsHandle {
  scrollToStep: (id: string, align: Alignment, behavior?: ScrollBehavior) => void;
  // The step whose card is at the top of the view, and how far the view
  // lies below the card's top.
  topPlace: () => { stepId: string; offset: number } | null;
  // Scrolls back to such a place.
  scrollToPlace: (stepId: string, offset: number) => void;
}

interface StepCardsProps {
  steps: Step[];
  numbers: number[];
  activeStepId: string | null;
  getImageUrl: GetImageUrl;
  libraryId: string;
  onDelete: (id: string) => void;
  onUpdateStep: (step: Step) => void;
  onHover: (id: string) => void;
  // After the card at `after` (counted from 0), or before the first for null.
  onInsert: (kind: InsertChoice, after: number | null) => void;
  // The column scrolled; the step at its top may have changed.
  onScrolled: () => void;
  ref: Ref<StepCardsHandle>;
}

// Each card stands in a row this high with its insert button below it.
const INSERT_ROW_PX = 48;
const CARD_OVERSCAN_PX = 1200;

// A card's height before it is drawn: padding, border, heading, description
// and, with a screenshot, the frame (1014 : 562, at most 75 % of the text
// column and at most 1014 px wide).
function estimateCard(step: Step, columnWidth: number): number {
  const text = 2 + 40 + 28 + 8 + 20;
  if (step.image_path === "NONE") return text + INSERT_ROW_PX;
  const inner = Math.max(0, columnWidth - 8 - 2 - 40 - 36 - 16);
  const frame = (Math.min(1014, inner * 0.75) * 562) / 1014;
  return text + 8 + 8 + frame + INSERT_ROW_PX;
}

// The scrolling column of step cards with the insert buttons between them.
// Only the cards near the view are drawn; the card holding the focus and the
// card being masked stay drawn wherever the column is scrolled.
export const StepCards = memo(function StepCards(props: StepCardsProps) {
  const { steps, numbers, activeStepId, getImageUrl, libraryId, onDelete, onUpdateStep, onHover, onInsert, onScrolled, ref } = props;
  const scrollRef = useRef<HTMLDivElement>(null);
  const masking = maskingStore((s) => s.activeMaskingId);
  const [focused, setFocused] = useState<string | null>(null);
  const ids = useMemo(() => steps.map((s) => s.id), [steps]);
  const estimate = useCallback((index: number, width: number) => estimateCard(steps[index], width), [steps]);
  const keep = useMemo(() => [ids.indexOf(focused ?? ""), ids.indexOf(masking ?? "")], [ids, focused, masking]);
  const cards = useWindowedList({ keys: ids, estimate, scrollRef, overscan: CARD_OVERSCAN_PX, keep, origin: INSERT_ROW_PX });
  const { scrollToIndex, placeInView, scrollToPlace } = cards;

  useImperativeHandle(
    ref,
    () => ({
      scrollToStep: (id, align, behavior = "smooth") => {
        const index = ids.indexOf(id);
        if (index < 0) return;
        // The card itself is brought into view, not its insert button.
        const item = scrollRef.current?.querySelector<HTMLElement>(`[data-window-key="${CSS.escape(id)}"]`);
        const extent = item ? item.offsetHeight - INSERT_ROW_PX : undefined;
        scrollToIndex(index, align, behavior, extent);
      },
      topPlace: () => {
        const { index, offset } = placeInView();
        return index < ids.length ? { stepId: ids[index], offset } : null;
      },
      scrollToPlace: (stepId, offset) => {
        const index = ids.indexOf(stepId);
        if (index >= 0) scrollToPlace(index, offset);
      },
    }),
    [ids, scrollToIndex, placeInView, scrollToPlace],
  );

  useEffect(() => {
    const element = scrollRef.current;
    if (!element) return;
    element.addEventListener("scroll", onScrolled, { passive: true });
    return () => element.removeEventListener("scroll", onScrolled);
  }, [onScrolled]);

  const insertBefore = useCallback((kind: InsertChoice) => onInsert(kind, null), [onInsert]);

  return (
    <div
      ref={scrollRef}
      data-testid="step-cards"
      onFocus={(event) => setFocused((event.target as HTMLElement).closest<HTMLElement>("[data-window-key]")?.dataset.windowKey ?? null)}
      className={`min-h-0 flex-1 pr-2 ${masking !== null ? "overflow-hidden" : "overflow-y-auto"}`}
    >
      <div className="relative">
        <div aria-hidden="true" className="absolute top-0 bottom-0 left-[38px] w-px" style={{ backgroundColor: `${STEP_NUMBER_COLOR}33` }} />
        <div className="relative flex h-12 items-center pl-[26px]">
          <InsertStepMenu placement="below" onInsert={insertBefore} />
        </div>
        <div className="relative" style={{ height: cards.totalHeight }}>
          {cards.items.map(({ index, key, top }) => (
            <div key={key} ref={cards.measure(key)} data-window-key={key} data-window-index={index} className="absolute right-0 left-0" style={{ top }}>
              <StepCard
                step={steps[index]}
                stepNumber={numbers[index]}
                getImageUrl={getImageUrl}
                onDelete={onDelete}
                onUpdateStep={onUpdateStep}
                isActive={key === activeStepId}
                onHover={onHover}
                annotationColor={CLICK_MARKER_COLOR}
                stepNumberColor={STEP_NUMBER_COLOR}
                stepNumberTextColor={STEP_NUMBER_TEXT_COLOR}
                libraryId={libraryId}
              />
              <InsertAfter index={index} onInsert={onInsert} />
            </div>
          ))}
        </div>
      </div>
    </div>
  );
});

const InsertAfter = memo(function InsertAfter({ index, onInsert }: { index: number; onInsert: StepCardsProps["onInsert"] }) {
  const insert = useCallback((kind: InsertChoice) => onInsert(kind, index), [index, onInsert]);
  return (
    <div className="relative flex h-12 items-center pl-[26px]">
      <InsertStepMenu placement="centre" onInsert={insert} />
    </div>
  );
});
