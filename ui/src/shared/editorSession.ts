// Where the user was in the main window, kept while the page runs so that a
// page loaded again after its web process ended comes back there: the open
// guide, the step in view and the active step, and the text of the field
// being typed into. A start of the program shows no guide: the record is
// read only when the shell marked the load as such a restart.
import { readLocal, writeLocal } from "../startup/localStore";

// The query the shell adds when it loads the page again after its web
// process ended.
export const PAGE_RESTARTED_QUERY = "restarted";

export const EDITOR_SESSION_STORAGE_KEY = "main_editor_session";

export interface FieldDraft {
  text: string;
  start: number;
  end: number;
}

export interface EditorSession {
  guide: { id: string; title: string; [field: string]: unknown };
  activeStepId: string | null;
  // The step whose card was at the top of the column, and how far the
  // column was scrolled past the card's top.
  topStepId: string | null;
  topOffset: number;
  field: (FieldDraft & { key: string }) | null;
}

// Read once as the page starts, before anything removes the mark.
const restarted = typeof window !== "undefined" && new URLSearchParams(window.location.search).has(PAGE_RESTARTED_QUERY);

let session: EditorSession | null = null;
// What the restart brought back, handed out once each.
let restored: EditorSession | null = null;

function parse(text: string | null): EditorSession | null {
  if (text === null) return null;
  try {
    const value = JSON.parse(text) as EditorSession;
    if (typeof value?.guide?.id !== "string" || typeof value.guide.title !== "string") return null;
    return {
      guide: value.guide,
      activeStepId: typeof value.activeStepId === "string" ? value.activeStepId : null,
      topStepId: typeof value.topStepId === "string" ? value.topStepId : null,
      topOffset: Number(value.topOffset) || 0,
      field:
        value.field && typeof value.field.key === "string" && typeof value.field.text === "string"
          ? { key: value.field.key, text: value.field.text, start: Number(value.field.start) || 0, end: Number(value.field.end) || 0 }
          : null,
    };
  } catch {
    return null;
  }
}

function store(): void {
  writeLocal(EDITOR_SESSION_STORAGE_KEY, session === null ? "" : JSON.stringify(session));
}

// At the start of the main window: the guide to show again, after a restart
// of the page only; the record starts afresh either way.
export function takeRestoredGuide(): EditorSession["guide"] | null {
  restored = restarted ? parse(readLocal(EDITOR_SESSION_STORAGE_KEY)) : null;
  session = restored;
  store();
  return restored?.guide ?? null;
}

// The guide shown now (or none); a different guide starts a new record.
export function noteOpenGuide(guide: EditorSession["guide"] | null): void {
  if (guide === null) session = null;
  else if (session?.guide.id === guide.id) session = { ...session, guide };
  else session = { guide, activeStepId: null, topStepId: null, topOffset: 0, field: null };
  store();
}

type StepPlace = Pick<EditorSession, "activeStepId" | "topStepId" | "topOffset">;

export function noteStepPlace(guideId: string, place: Partial<StepPlace>): void {
  if (session?.guide.id !== guideId) return;
  session = { ...session, ...place };
  store();
}

// The steps to bring back into view in the guide shown again, once.
export function takeRestoredStepPlace(guideId: string): StepPlace | null {
  if (restored?.guide.id !== guideId) return null;
  const place = { activeStepId: restored.activeStepId, topStepId: restored.topStepId, topOffset: restored.topOffset };
  restored = { ...restored, activeStepId: null, topStepId: null, topOffset: 0 };
  return place;
}

export function writeFieldDraft(key: string, draft: FieldDraft): void {
  if (session === null) return;
  session = { ...session, field: { key, ...draft } };
  store();
}

export function clearFieldDraft(key: string): void {
  if (session?.field?.key !== key) return;
  session = { ...session, field: null };
  store();
}

// The text a field held when the page stopped, once.
export function restoredFieldDraft(key: string): FieldDraft | null {
  const field = restored?.field;
  if (!field || field.key !== key) return null;
  restored = restored && { ...restored, field: null };
  return { text: field.text, start: field.start, end: field.end };
}
