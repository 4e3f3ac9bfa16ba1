import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { listenWhileMounted } from "../bridge/bridge";
import { ExportModal } from "../export/ExportModal";
import { ExportProgressOverlay } from "../export/ExportProgressOverlay";
import { useGuideExport } from "../export/useGuideExport";
import { ArrowLeftIcon } from "../icons/guideIcons";
import { MaskingDimLayer } from "../masking";
import { libraryIdOf } from "../records/project";
import { RefreshIcon } from "../icons/icons";
import { InfoTip } from "../shared/InfoTip";
import { useSharedGuideLock } from "./useSharedGuideLock";
import type { Step } from "../records/step";
import { recordingStore } from "../recording/recordingStore";
import type { OpenGuide } from "../shared/mainViewStore";
import { DeleteStepsConfirm, type PendingDeletion } from "./DeleteStepsConfirm";
import { EmptyGuide } from "./EmptyGuide";
import { noteStepPlace, takeRestoredStepPlace } from "../shared/editorSession";
import { GuideDescription, GuideTitle } from "./GuideHeaderFields";
import { storedDescription } from "./guideRecord";
import type { InsertChoice } from "./InsertStepMenu";
import { watchTypedFields } from "./lateKeys";
import { followPointer, pointerMoves, whenPointerFree } from "./pointerHeld";
import { RecordButton } from "./RecordButton";
import { StepCards, type StepCardsHandle } from "./StepCards";
import { STEP_NUMBER_COLOR, STEP_NUMBER_TEXT_COLOR } from "./stepColours";
import { imageUrlGetter } from "./stepImageUrl";
import { StepList } from "./StepList";
import { stepNumbers } from "./stepNumbers";
import { insertOrderIndex } from "./stepOrder";
import { keepShown, NO_STEP_SELECTION, toggleStep, toggleStepRange, type StepSelection } from "./stepSelection";
import { useEditorKeys } from "./useEditorKeys";
import { useGuideDetailsEditing } from "./useGuideDetailsEditing";
import { useGuideSteps } from "./useGuideSteps";
import { useLatest } from "./useLatest";
import type { Alignment } from "./useWindowedList";

export interface GuideEditorProps {
  project: OpenGuide;
  onBack: () => void;
  onUpdateProject: (project: OpenGuide) => void;
  // Starts a recording into this guide (its steps inserted from the order
  // index when one is given), or stops the running one.
  onToggleRecording: (orderIndex?: number) => void;
  // Shared guides are read-only until their edit lock is held.
  readOnly?: boolean;
}

const REORDER_FOCUS_MS = 50;
// How long the column rests before the step at its top is noted.
const PLACE_NOTE_MS = 250;

// The view of one guide: its title and description, the side list of steps
// and the column of step cards with the insert buttons between them.
export function GuideEditor({ project, onBack: hostBack, onUpdateProject, onToggleRecording, readOnly: hostReadOnly = false }: GuideEditorProps) {
  const { t } = useTranslation();
  const libraryId = libraryIdOf(project);
  const lock = useSharedGuideLock(project, hostBack);
  const onBack = lock.leaveEditor;
  const readOnly = hostReadOnly || lock.readOnly;
  const steps = useGuideSteps(project.id, libraryId);
  const { loadSteps } = steps;
  const details = useGuideDetailsEditing({ project, libraryId, readOnly, onUpdateProject });
  const isRecording = recordingStore((s) => s.isRecording);
  const [activeStepId, setActiveStepId] = useState<string | null>(null);
  // A new step's card to bring into view once it is drawn.
  const [scrollTarget, setScrollTarget] = useState<string | null>(null);
  const [selection, setSelection] = useState<StepSelection>(NO_STEP_SELECTION);
  const [pending, setPending] = useState<PendingDeletion>(null);
  const stepIds = useMemo(() => steps.steps.map((s) => s.id), [steps.steps]);
  const guideExport = useGuideExport(project, libraryId, steps.steps);
  const cards = useRef<StepCardsHandle>(null);
  // Set while the title or the description is being edited.
  const closeTitle = useRef<(() => void) | null>(null);
  const closeDescription = useRef<(() => void) | null>(null);
  // For the callbacks handed to the lists, which keep their identity so the
  // rows and cards are drawn again only when their own step changes.
  const latest = useLatest({ readOnly, stepIds, steps, insertStep: steps.insert, reorderSteps: steps.reorder, onToggleRecording });

  useEffect(watchTypedFields, []);

  // The steps of a recording arrive in one load once it has ended; captures
  // that finish after that reload the list again.
  // A shared guide's steps load only while its lock is held.
  const { canLoadSteps, reloadToken } = lock;
  useEffect(() => {
    if (!isRecording && canLoadSteps) void loadSteps();
  }, [isRecording, loadSteps, canLoadSteps, reloadToken]);
  useEffect(
    () =>
      listenWhileMounted("step_captured", () => {
        if (!recordingStore.getState().isRecording) void loadSteps();
      }),
    [loadSteps],
  );

  // Steps that are gone (deleted, or absent after a reload) leave the
  // selection and the active step.
  const shownKey = stepIds.join("\n");
  useEffect(() => {
    const shown = shownKey === "" ? [] : shownKey.split("\n");
    setSelection((s) => keepShown(s, shown));
    setActiveStepId((id) => (id !== null && shown.includes(id) ? id : null));
  }, [shownKey]);

  const scrollToStep = useCallback((id: string, align: Alignment, behavior?: ScrollBehavior) => cards.current?.scrollToStep(id, align, behavior), []);
  // The cards move under a resting pointer when a step is gone to (by key,
  // from the list, after an insert): the browser then tells of the pointer
  // entering each card that passes under it, though the pointer stays where
  // it was. The step gone to stays the active one until the pointer itself
  // moves; from then on the card it enters is the active one again.
  const heldSince = useRef<number | null>(null);
  const holdActive = useCallback((id: string) => {
    heldSince.current = pointerMoves();
    setActiveStepId(id);
  }, []);
  const hover = useCallback((id: string) => {
    if (heldSince.current === pointerMoves()) return;
    heldSince.current = null;
    setActiveStepId(id);
  }, []);
  const activate = useCallback(
    (id: string, align: Alignment = "center") => {
      holdActive(id);
      scrollToStep(id, align);
    },
    [holdActive, scrollToStep],
  );

  // Where the user was, for a page that has to start again.
  useEffect(() => noteStepPlace(project.id, { activeStepId }), [project.id, activeStepId]);
  const placeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const onScrolled = useCallback(() => {
    if (placeTimer.current !== null) clearTimeout(placeTimer.current);
    placeTimer.current = setTimeout(() => {
      const top = cards.current?.topPlace() ?? null;
      noteStepPlace(project.id, { topStepId: top?.stepId ?? null, topOffset: top?.offset ?? 0 });
    }, PLACE_NOTE_MS);
  }, [project.id]);
  useEffect(() => () => {
    if (placeTimer.current !== null) clearTimeout(placeTimer.current);
  }, []);
  // After a restart of the page: back to the step in view and the active one.
  const hasSteps = steps.steps.length > 0;
  useEffect(() => {
    if (!hasSteps) return;
    const place = takeRestoredStepPlace(project.id);
    if (place === null) return;
    if (place.topStepId !== null) cards.current?.scrollToPlace(place.topStepId, place.topOffset);
    if (place.activeStepId !== null) setActiveStepId(place.activeStepId);
  }, [hasSteps, project.id, scrollToStep]);

  useEffect(followPointer, []);
  useEffect(() => {
    if (scrollTarget === null || !shownKey.split("\n").includes(scrollTarget)) return;
    setScrollTarget(null);
    // Never under a press the user has begun: after its release.
    whenPointerFree(() => scrollToStep(scrollTarget, "center"));
  }, [scrollTarget, shownKey, scrollToStep]);

  const toggleSelection = useCallback(
    (id: string, shift: boolean) =>
      setSelection((s) => (shift && s.anchor !== null ? toggleStepRange(s, latest.current.stepIds, s.anchor, id) : toggleStep(s, id))),
    [latest],
  );
  const clearSelection = useCallback(() => setSelection(NO_STEP_SELECTION), []);

  const { replaceStep } = steps;
  const updateStep = useCallback(
    (step: Step) => {
      if (!latest.current.readOnly) replaceStep(step);
    },
    [latest, replaceStep],
  );

  const reorder = useCallback(
    (movedId: string, targetId: string | null) => {
      if (latest.current.readOnly) return;
      void latest.current.reorderSteps(movedId, targetId);
      setTimeout(() => activate(movedId), REORDER_FOCUS_MS);
    },
    [activate, latest],
  );

  const insert = useCallback(
    async (kind: InsertChoice, after: number | null) => {
      const { readOnly: locked, steps: shown, insertStep, onToggleRecording: toggle } = latest.current;
      if (locked) return;
      const orderIndex = insertOrderIndex(shown.steps, after);
      if (kind === "Recording") {
        toggle(orderIndex);
        return;
      }
      const id = await insertStep(kind, orderIndex);
      if (id !== null) {
        holdActive(id);
        setScrollTarget(id);
      }
    },
    [holdActive, latest],
  );
  const onInsert = useCallback((kind: InsertChoice, after: number | null) => void insert(kind, after), [insert]);

  const confirmDeletion = async () => {
    if (pending === null) return;
    const ids = pending.kind === "step" ? [pending.id] : [...selection.selected];
    setPending(null);
    if ((await steps.deleteSteps(ids)) && pending.kind === "selection") setSelection(NO_STEP_SELECTION);
  };

  const askDeleteStep = useCallback((id: string) => setPending({ kind: "step", id }), []);
  const selectedCount = selection.selected.size;
  const askDeleteSelection = useCallback(() => {
    if (selectedCount > 0) setPending({ kind: "selection", count: selectedCount });
  }, [selectedCount]);

  useEditorKeys({
    readOnly,
    stepIds,
    activeStepId,
    anchor: selection.anchor,
    hasSelection: selection.selected.size > 0,
    closeHeaderField: () => {
      const close = closeTitle.current ?? closeDescription.current;
      close?.();
      return close !== null;
    },
    clearSelection,
    leave: onBack,
    askDeleteSelection,
    askDeleteStep,
    goTo: (target, block, rangeStart) => {
      if (rangeStart !== null) setSelection((s) => toggleStepRange(s, stepIds, rangeStart, target));
      activate(target, block);
    },
  });

  const numbers = useMemo(() => stepNumbers(steps.steps), [steps.steps]);
  const getImageUrl = useMemo(() => imageUrlGetter(steps.storageRoot), [steps.storageRoot]);

  if (steps.loading || lock.showSpinner) {
    return (
      <div className="flex h-full items-center justify-center">
        <div role="status" aria-busy="true" className="h-10 w-10 animate-spin rounded-full border-4 border-accent-200 border-t-accent-600" />
      </div>
    );
  }

  // While the lock cannot be renewed nothing can be stored: the guide is
  // shown as paused and takes no input, and text being typed stays in its
  // field until editing resumes.
  const paused = lock.state === "retrying";

  return (
    <div data-lock-state={lock.state} className="mx-auto flex h-full w-full max-w-[1800px] flex-col p-6">
      <header className="mb-6 flex shrink-0 items-start gap-6">
        <div className="min-w-0 flex-1">
          <button
            type="button"
            aria-label={t("timeline.backToLibrary")}
            onClick={onBack}
            className="mb-3 rounded-lg p-1.5 text-neutral-500 hover:bg-neutral-100 hover:text-neutral-900 dark:hover:bg-neutral-800 dark:hover:text-neutral-100"
          >
            <ArrowLeftIcon />
          </button>
          <div inert={paused} className={paused ? "opacity-60" : undefined}>
            <GuideTitle guideId={project.id} stored={project.title} save={details.saveTitle} closeRef={closeTitle} />
            <GuideDescription guideId={project.id} stored={storedDescription(project) ?? ""} save={details.saveDescription} closeRef={closeDescription} />
          </div>
          {paused && (
            <p role="status" className="mt-2 rounded-lg bg-amber-100 px-3 py-2 text-sm text-amber-900 dark:bg-amber-950 dark:text-amber-200">
              {t("timeline.editingPaused")}
            </p>
          )}
          {lock.shared && !paused && (
            <p className="mt-2 flex items-center gap-1.5 text-sm text-neutral-500 dark:text-neutral-400">
              <RefreshIcon width={14} height={14} />
              {t("timeline.autoSync")}
              <InfoTip label={t("timeline.autoSync")} title={t("timeline.autoSync")} text={t("timeline.autoSyncHint")} />
            </p>
          )}
        </div>
        <div className="flex shrink-0 items-center gap-3">
          <RecordButton onClick={() => onToggleRecording()} cannotStart={paused} />
          {hasSteps && (
            <button
              type="button"
              onClick={guideExport.openDialog}
              className="rounded-xl bg-accent-600 px-4 py-2 text-sm font-semibold text-white hover:bg-accent-500"
            >
              {t("timeline.export")}
            </button>
          )}
        </div>
      </header>
      {!hasSteps ? (
        <EmptyGuide />
      ) : (
        <div inert={paused} data-testid="guide-body" className={`flex min-h-0 flex-1 gap-6 ${paused ? "opacity-60" : ""}`}>
          <aside className="hidden w-96 shrink-0 flex-col lg:flex">
            <StepList
              steps={steps.steps}
              activeStepId={activeStepId}
              selectedStepIds={selection.selected}
              onStepClick={activate}
              onToggleSelection={toggleSelection}
              onClearSelection={clearSelection}
              onDeleteStep={askDeleteStep}
              onBulkDelete={askDeleteSelection}
              onReorder={reorder}
              stepNumberColor={STEP_NUMBER_COLOR}
              stepNumberTextColor={STEP_NUMBER_TEXT_COLOR}
            />
          </aside>
          <StepCards
            ref={cards}
            steps={steps.steps}
            numbers={numbers}
            activeStepId={activeStepId}
            getImageUrl={getImageUrl}
            libraryId={libraryId}
            onDelete={askDeleteStep}
            onUpdateStep={updateStep}
            onHover={hover}
            onInsert={onInsert}
            onScrolled={onScrolled}
          />
        </div>
      )}
      <DeleteStepsConfirm pending={pending} onConfirm={() => void confirmDeletion()} onCancel={() => setPending(null)} />
      <MaskingDimLayer />
      <ExportModal
        isOpen={guideExport.dialogOpen}
        onClose={guideExport.closeDialog}
        onSelect={(format) => void guideExport.runGuideExport(format)}
        projectTitle={project.title}
        {...guideExport.presets.modalProps}
      />
      <ExportProgressOverlay exportProgress={guideExport.exportProgress} lastExportPath={guideExport.lastExportPath} onClose={guideExport.closeOverlay} />
    </div>
  );
}
