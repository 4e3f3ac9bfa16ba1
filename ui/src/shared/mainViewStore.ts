// What the main window's content area shows: the dashboard, the settings, or
// an open guide on top of either. The view survives restarts; the open guide
// only a restart of the page after its web process ended.
import { create } from "zustand";
import { readLocal, writeLocal } from "../startup/localStore";
import { noteOpenGuide, takeRestoredGuide } from "./editorSession";

export type MainView = "dashboard" | "settings";

// A guide as the dashboard hands it over, with the library it belongs to.
export interface OpenGuide {
  id: string;
  title: string;
  libraryId?: string;
  [field: string]: unknown;
}

export const MAIN_VIEW_STORAGE_KEY = "main_editor_current_view";

interface MainViewState {
  view: MainView;
  openGuide: OpenGuide | null;
  showDashboard: () => void;
  showSettings: () => void;
  openGuideRecord: (guide: OpenGuide) => void;
  replaceOpenGuide: (guide: OpenGuide) => void;
  closeGuide: () => void;
}

function setView(view: MainView) {
  writeLocal(MAIN_VIEW_STORAGE_KEY, view);
  noteOpenGuide(null);
  return { view, openGuide: null };
}

export const mainViewStore = create<MainViewState>()((set) => ({
  view: "dashboard",
  openGuide: null,
  showDashboard: () => set(setView("dashboard")),
  showSettings: () => set(setView("settings")),
  openGuideRecord: (guide) => {
    noteOpenGuide(guide);
    set({ openGuide: guide });
  },
  // A record that arrives after its guide was closed (a save that answered
  // late) opens nothing.
  replaceOpenGuide: (guide) =>
    set((state) => {
      if (state.openGuide?.id !== guide.id) return state;
      noteOpenGuide(guide);
      return { openGuide: guide };
    }),
  closeGuide: () => {
    noteOpenGuide(null);
    set({ openGuide: null });
  },
}));

// Read once when the main window's frame starts; anything but "settings"
// gives the dashboard, and the value is written back at once. After a
// restart of the page the guide that was open is open again.
export function loadMainView(): void {
  const view: MainView = readLocal(MAIN_VIEW_STORAGE_KEY) === "settings" ? "settings" : "dashboard";
  writeLocal(MAIN_VIEW_STORAGE_KEY, view);
  mainViewStore.setState({ view, openGuide: takeRestoredGuide() as OpenGuide | null });
}
