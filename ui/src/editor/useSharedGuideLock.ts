// The editor's side of a shared guide's edit lock: read-only behind a
// spinner until the lock is held, renewed every 30 s, taken again when a
// teammate's lock shows up in the shared list, abandoned only when another
// machine really holds it, handed back when the user leaves. A guide of the
// local library is editable at once and never locked.
import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { useMachineId } from "../shared/MachineIdProvider";
import { useShallow } from "zustand/react/shallow";
import { useCollaborationSelect } from "../collaboration/CollaborationProvider";
import { describeError } from "../ipc/errorText";
import { libraryIdOf, type Project } from "../records/project";
import { useToast } from "../toasts/ToastProvider";

export const LOCK_RENEW_MS = 30_000;
// After a renewal that failed (the folder or network was gone for a
// moment): the copy is kept, the guide read-only, and the lock asked again.
export const LOCK_RETRY_MS = 5_000;

type LockFields = Partial<Pick<Project, "lock_machine_id" | "lock_display_name" | "lock_expires_at">>;

// The open guide as the editor has it: its id, its library and its lock fields.
type OpenRecord = LockFields & { id: string; libraryId?: unknown };

// The holder's name when another machine holds a live lock; null otherwise.
export function teammateLockHolder(record: LockFields | undefined, machineId: string | null, now = Date.now()): string | null {
  if (!record?.lock_machine_id || !record.lock_expires_at) return null;
  if (!(Date.parse(record.lock_expires_at) > now)) return null;
  if (machineId && machineId === record.lock_machine_id) return null;
  return record.lock_display_name ? record.lock_display_name : "a teammate";
}

export interface SharedGuideLock {
  shared: boolean;
  // Where the lock stands, for the editor's root element.
  state: "local" | "waiting" | "editing" | "retrying" | "retaking" | "left";
  readOnly: boolean;
  showSpinner: boolean;
  canLoadSteps: boolean;
  // Raised when the steps must be loaded again (after the lock was taken again).
  reloadToken: number;
  leaveEditor: () => void;
}

export function useSharedGuideLock(project: OpenRecord, onBack: () => void): SharedGuideLock {
  const { t } = useTranslation();
  const { showToast } = useToast();
  const { machineId } = useMachineId();
  const libraryId = libraryIdOf(project);
  const sharedList = useCollaborationSelect((s) => s.remoteGuides[libraryId]);
  const team = useCollaborationSelect(useShallow((s) => ({ requestLock: s.requestLock, releaseLock: s.releaseLock, abandonLock: s.abandonLock })));
  const shared = libraryId !== "local";
  const [canEdit, setCanEdit] = useState(!shared);
  const [waiting, setWaiting] = useState(shared);
  const [retaking, setRetaking] = useState(false);
  const [renewalFailed, setRenewalFailed] = useState(false);
  const [reloadToken, setReloadToken] = useState(0);

  const left = useRef(false);
  const held = useRef(false);
  const loopNo = useRef(0);
  const retakeNo = useRef(0);
  const inFlight = useRef(false);
  const retakeInFlight = useRef(false);
  const answeredKey = useRef<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  // The acquisition loop's next turn, for a re-take that failed.
  const scheduleTurn = useRef<((ms: number) => void) | null>(null);
  const latest = useRef({ team, sharedList, machineId, onBack, project, t, showToast });
  latest.current = { team, sharedList, machineId, onBack, project, t, showToast };

  const record = (): OpenRecord => latest.current.sharedList?.find((g) => g.id === project.id) ?? latest.current.project;
  const holderNow = () => teammateLockHolder(record(), latest.current.machineId) ?? teammateLockHolder(latest.current.project, latest.current.machineId);

  const stopTimer = () => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
  };

  const abandonAndLeave = useCallback(() => {
    if (left.current) return;
    left.current = true;
    held.current = false;
    setCanEdit(false);
    stopTimer();
    const { team: provider, t: translate, showToast: toast, onBack: back } = latest.current;
    void provider.abandonLock(libraryId, project.id);
    const name = holderNow() ?? "a teammate";
    toast(translate("settings.collaboration.lockedBy", { name }), "warning");
    back();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [libraryId, project.id]);

  // The acquisition loop: once at opening, then a renewal every 30 s.
  useEffect(() => {
    const loop = ++loopNo.current;
    if (!shared) return;
    if (holderNow()) {
      setWaiting(false);
      abandonAndLeave();
      return;
    }
    setWaiting(true);
    const schedule = (ms: number) => {
      stopTimer();
      timer.current = setTimeout(() => void tick(), ms);
    };
    scheduleTurn.current = schedule;
    const tick = async () => {
      if (left.current || loop !== loopNo.current) return;
      const wasEditable = held.current;
      if (!wasEditable && holderNow()) {
        setWaiting(false);
        abandonAndLeave();
        return;
      }
      inFlight.current = true;
      const answer = await latest.current.team.requestLock(libraryId, project.id);
      inFlight.current = false;
      if (left.current || loop !== loopNo.current) return;
      setWaiting(false);
      if (answer.status === "granted") {
        held.current = true;
        setCanEdit(true);
        setRenewalFailed(false);
        schedule(LOCK_RENEW_MS);
      } else if (answer.status === "refused") {
        abandonAndLeave();
      } else if (wasEditable) {
        // The working copy stays: read-only until the lock is held again.
        setRenewalFailed(true);
        schedule(LOCK_RETRY_MS);
      } else {
        // Never held: leave without abandoning, so no working copy is dropped.
        left.current = true;
        const { t: translate, showToast: toast, onBack: back } = latest.current;
        toast(describeError(answer.error, translate), "warning");
        back();
      }
    };
    void tick();
    return () => {
      stopTimer();
      // Deferred: a loop started again at once for the same guide keeps the lock.
      // The loop number is read when the timer fires, on purpose: by then a
      // new loop has raised it.
      setTimeout(() => {
        // eslint-disable-next-line react-hooks/exhaustive-deps
        if (loopNo.current === loop && !left.current && held.current) {
          held.current = false;
          void latest.current.team.releaseLock(libraryId, project.id);
        }
      }, 0);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [project.id, libraryId]);

  // A teammate's lock seen in the shared list while editing: take it again.
  const current = shared ? record() : undefined;
  const holder = shared ? teammateLockHolder(current, machineId) : null;
  const teammateKey = holder && current ? `${current.lock_machine_id}:${current.lock_expires_at}` : null;
  useEffect(() => {
    if (!shared || left.current) return;
    if (teammateKey === null) answeredKey.current = null;
    if (!canEdit) {
      if (teammateKey !== null && !inFlight.current && !waiting) abandonAndLeave();
      return;
    }
    if (teammateKey === null) {
      setRetaking(false);
      return;
    }
    if (waiting || inFlight.current || retakeInFlight.current || answeredKey.current === teammateKey) return;
    const number = ++retakeNo.current;
    setRetaking(true);
    retakeInFlight.current = true;
    void latest.current.team.requestLock(libraryId, project.id).then((answer) => {
      retakeInFlight.current = false;
      if (left.current || number !== retakeNo.current) return;
      setRetaking(false);
      if (answer.status === "refused") {
        abandonAndLeave();
        return;
      }
      if (answer.status === "failed") {
        // Read-only until the lock is held again, asked for as a failed
        // renewal is: in 5 s, not at the next 30 s renewal.
        setRenewalFailed(true);
        scheduleTurn.current?.(LOCK_RETRY_MS);
        return;
      }
      answeredKey.current = teammateKey;
      setRenewalFailed(false);
      setReloadToken((n) => n + 1);
    });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [teammateKey, canEdit, waiting]);

  const leaveEditor = () => {
    left.current = true;
    stopTimer();
    onBack();
    if (shared && held.current) {
      held.current = false;
      void team.releaseLock(libraryId, project.id);
    }
  };

  const state: SharedGuideLock["state"] = !shared
    ? "local"
    : waiting
      ? "waiting"
      : retaking
        ? "retaking"
        : renewalFailed
          ? "retrying"
          : canEdit
            ? "editing"
            : "left";
  return {
    shared,
    state,
    readOnly: shared && (waiting || retaking || !canEdit || renewalFailed),
    showSpinner: shared && (waiting || retaking),
    canLoadSteps: !shared || (canEdit && !waiting && !retaking),
    reloadToken,
    leaveEditor,
  };
}
