// The rules of the stored notification list: what survives a load and how
// each kind of entry is made. All functions return a new list.
import type {
  AppNotification,
  CollaborationAction,
  GuideStaleNotification,
} from "./notificationTypes";
import { MAX_NOTIFICATIONS } from "./notificationTypes";

type Fields = Record<string, unknown>;

const isText = (v: unknown): v is string => typeof v === "string";
const isFilledText = (v: unknown) => isText(v) && v !== "";
const isOptionalText = (v: unknown) => v === undefined || isText(v);
const isCount = (v: unknown) => typeof v === "number" && Number.isInteger(v) && v >= 1;

const MAX_STORED_TITLES = 2000;
const MAX_APPENDED_TITLES = 1200;

const kindRules: Record<AppNotification["kind"], (e: Fields) => boolean> = {
  idle_backup: (e) => isFilledText(e.zipPath),
  guide_stale_review: (e) =>
    isCount(e.staleGuideCount) &&
    isCount(e.thresholdDays) &&
    Array.isArray(e.sampleTitles) &&
    e.sampleTitles.length <= MAX_STORED_TITLES &&
    e.sampleTitles.every(isText),
  update_available: (e) =>
    isText(e.version) && e.version.trim() !== "" && isOptionalText(e.releaseNotesUrl) && isOptionalText(e.releasedAt),
  collaboration_update: (e) =>
    isFilledText(e.projectTitle) &&
    isFilledText(e.libraryName) &&
    isOptionalText(e.authorName) &&
    (e.action === "shared" || e.action === "updated" || e.action === "deleted"),
  edits_set_aside: (e) =>
    isFilledText(e.libraryId) && isFilledText(e.projectId) && isText(e.projectTitle) && isFilledText(e.message) && (e.restorable === undefined || e.restorable === false),
};

export function isValidNotification(value: unknown): value is AppNotification {
  if (value === null || typeof value !== "object" || Array.isArray(value)) return false;
  const e = value as Fields;
  if (typeof e.kind !== "string" || !Object.hasOwn(kindRules, e.kind)) return false;
  const rule = kindRules[e.kind as AppNotification["kind"]];
  const baseOk = isFilledText(e.id) && typeof e.createdAt === "number" && Number.isFinite(e.createdAt) && typeof e.read === "boolean";
  return baseOk && rule(e);
}

// Damaged text, a non-list or invalid entries give what can be kept.
export function parseStoredNotifications(text: string | null): AppNotification[] {
  if (text === null) return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  return parsed.filter(isValidNotification).slice(0, MAX_NOTIFICATIONS);
}

export function newNotificationId(): string {
  if (typeof crypto !== "undefined" && typeof crypto.randomUUID === "function") return crypto.randomUUID();
  return `${Date.now()}-${Math.random().toString(36).slice(2, 11).padEnd(9, "0")}`;
}

type WithoutBase<T> = T extends unknown ? Omit<T, "id" | "createdAt" | "read"> : never;
type NewEntry = WithoutBase<AppNotification>;

function prepend(list: AppNotification[], entry: NewEntry, now: number): AppNotification[] {
  const made = { ...entry, id: newNotificationId(), createdAt: now, read: false } as AppNotification;
  return [made, ...list].slice(0, MAX_NOTIFICATIONS);
}

export function appendIdleBackup(list: AppNotification[], zipPath: string, now = Date.now()) {
  return prepend(list, { kind: "idle_backup", zipPath }, now);
}

export interface GuideStaleInput {
  staleGuideCount: number;
  thresholdDays: number;
  sampleTitles: string[];
}

export function appendGuideStaleReview(list: AppNotification[], input: GuideStaleInput, now = Date.now()) {
  const entry: WithoutBase<GuideStaleNotification> = {
    kind: "guide_stale_review",
    staleGuideCount: Math.max(1, Math.floor(input.staleGuideCount)),
    thresholdDays: Math.max(1, Math.floor(input.thresholdDays)),
    sampleTitles: input.sampleTitles
      .map((title) => title.trim())
      .filter((title) => title !== "")
      .slice(0, MAX_APPENDED_TITLES),
  };
  return prepend(list, entry, now);
}

export interface UpdateDetails {
  releaseNotesUrl?: string;
  releasedAt?: string | null;
}

export function appendUpdateAvailable(list: AppNotification[], version: string, details: UpdateDetails = {}, now = Date.now()) {
  const trimmed = version.trim();
  if (trimmed === "") return list;
  if (list.some((n) => n.kind === "update_available" && n.version === trimmed)) return list;
  const entry: Fields = { kind: "update_available", version: trimmed };
  const url = details.releaseNotesUrl?.trim();
  const date = details.releasedAt?.trim();
  if (url) entry.releaseNotesUrl = url;
  if (date) entry.releasedAt = date;
  return prepend(list, entry as unknown as NewEntry, now);
}

export interface CollaborationInput {
  projectTitle: string;
  libraryName: string;
  authorName?: string;
  action?: CollaborationAction;
}

export function appendCollaborationUpdate(list: AppNotification[], input: CollaborationInput, now = Date.now()) {
  const entry: Fields = { kind: "collaboration_update", projectTitle: input.projectTitle, libraryName: input.libraryName, action: input.action ?? "updated" };
  if (input.authorName !== undefined) entry.authorName = input.authorName;
  return prepend(list, entry as unknown as NewEntry, now);
}

export interface EditsSetAsideInput {
  libraryId: string;
  projectId: string;
  projectTitle: string;
  message: string;
  // false: nothing is kept here to restore (the edits stay in the team
  // folder, as a guide of their own).
  restorable?: false;
}

export function appendEditsSetAside(list: AppNotification[], input: EditsSetAsideInput, now = Date.now()) {
  return prepend(list, { kind: "edits_set_aside", ...input }, now);
}

// The changes answer the same list when nothing changes, so nothing is saved.
export function markRead(list: AppNotification[], id: string): AppNotification[] {
  if (!list.some((n) => n.id === id && !n.read)) return list;
  return list.map((n) => (n.id === id ? { ...n, read: true } : n));
}

export function markAllRead(list: AppNotification[]): AppNotification[] {
  if (!list.some((n) => !n.read)) return list;
  return list.map((n) => (n.read ? n : { ...n, read: true }));
}

export function removeNotification(list: AppNotification[], id: string): AppNotification[] {
  return list.some((n) => n.id === id) ? list.filter((n) => n.id !== id) : list;
}

export function clearAll(list: AppNotification[]): AppNotification[] {
  return list.length === 0 ? list : [];
}
