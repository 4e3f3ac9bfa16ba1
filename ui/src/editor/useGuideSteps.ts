// The steps of the open guide: the list shown, the last list known to match
// the core (the saved copy), the storage root of the guide's library, and the
// operations that change them through the core.
import { useCallback, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { invoke } from "../bridge/bridge";
import { describeError, errorText } from "../ipc/errorText";
import { invokeWithRetry } from "../ipc/invokeWithRetry";
import type { Step } from "../records/step";
import { useToast } from "../toasts/ToastProvider";
import { moveStep, renumbered, withInserted } from "./stepOrder";

export type InsertKind = "Information" | "Step";

export interface GuideSteps {
  steps: Step[];
  loading: boolean;
  storageRoot: string;
  loadSteps: () => Promise<void>;
  replaceStep: (step: Step) => void;
  reorder: (movedId: string, targetId: string | null) => Promise<void>;
  insert: (kind: InsertKind, orderIndex: number) => Promise<string | null>;
  // True when every step was deleted; after a failure the list is loaded again.
  deleteSteps: (ids: string[]) => Promise<boolean>;
}

export function useGuideSteps(guideId: string, libraryId: string): GuideSteps {
  const { t } = useTranslation();
  const { showToast } = useToast();
  const [steps, setStepsState] = useState<Step[]>([]);
  const [loading, setLoading] = useState(true);
  const [storageRoot, setStorageRoot] = useState("");
  const shown = useRef<Step[]>([]);
  const saved = useRef<Step[]>([]);
  // One insert_empty_step at a time: a second click before the answer would
  // insert at a position the first has already moved.
  const insertPending = useRef(false);

  const show = useCallback((list: Step[]) => {
    shown.current = list;
    setStepsState(list);
  }, []);
  const showAndSave = useCallback(
    (list: Step[]) => {
      saved.current = list;
      show(list);
    },
    [show],
  );

  const loadSteps = useCallback(async () => {
    // A reload of a guide with steps keeps the editor on screen.
    if (shown.current.length === 0) setLoading(true);
    try {
      const root = await invokeWithRetry(() => invoke("get_storage_path_for_id", { libraryId }));
      setStorageRoot(typeof root === "string" ? root : "");
      const list = await invokeWithRetry(() => invoke("get_steps", { projectId: guideId, libraryId }));
      showAndSave(Array.isArray(list) ? list : []);
    } catch (error) {
      console.error("Failed to fetch timeline data:", error);
    }
    setLoading(false);
  }, [guideId, libraryId, showAndSave]);

  const replaceStep = useCallback(
    (step: Step) => {
      const swap = (list: Step[]) => list.map((s) => (s.id === step.id ? step : s));
      saved.current = swap(saved.current);
      show(swap(shown.current));
    },
    [show],
  );

  const reorder = useCallback(
    async (movedId: string, targetId: string | null) => {
      if (targetId === null || targetId === movedId) return;
      const moved = moveStep(shown.current, movedId, targetId);
      if (moved === shown.current) return;
      show(moved);
      const list = renumbered(moved);
      try {
        await invokeWithRetry(() => invoke("update_step_order", { steps: list, libraryId }));
        showAndSave(list);
      } catch (error) {
        console.error("Failed to auto-save new order:", error);
        show(saved.current);
        showToast(t("timeline.orderSaveError"));
      }
    },
    [libraryId, show, showAndSave, showToast, t],
  );

  const insert = useCallback(
    async (kind: InsertKind, orderIndex: number) => {
      if (insertPending.current) return null;
      insertPending.current = true;
      const actionType = kind === "Information" ? "information" : "step";
      try {
        const step = await invokeWithRetry(() =>
          invoke("insert_empty_step", { projectId: guideId, orderIndex, actionType, libraryId }),
        );
        // Shown at once where the core put it; the reload that follows only
        // confirms the list, so nothing moves when it ends.
        if (step && typeof step.id === "string" && typeof step.order_index === "number") {
          showAndSave(withInserted(shown.current, step));
        }
        void loadSteps();
        return step?.id ?? null;
      } catch (error) {
        console.error("Failed to insert step:", error);
        showToast(`${t("timeline.insertStepError")}\n\n${describeError(errorText(error), t)}`);
        return null;
      } finally {
        insertPending.current = false;
      }
    },
    [guideId, libraryId, loadSteps, showAndSave, showToast, t],
  );

  const deleteSteps = useCallback(
    async (ids: string[]) => {
      try {
        for (const id of ids) {
          await invokeWithRetry(() => invoke("delete_step", { id, projectId: guideId, libraryId }));
        }
      } catch (error) {
        console.error("Failed to delete steps:", error);
        showToast(t("timeline.deleteError"));
        // Steps deleted before the failure are gone in the core: show what it holds.
        await loadSteps();
        return false;
      }
      const gone = new Set(ids);
      saved.current = saved.current.filter((s) => !gone.has(s.id));
      show(shown.current.filter((s) => !gone.has(s.id)));
      return true;
    },
    [guideId, libraryId, loadSteps, show, showToast, t],
  );

  return { steps, loading, storageRoot, loadSteps, replaceStep, reorder, insert, deleteSteps };
}
