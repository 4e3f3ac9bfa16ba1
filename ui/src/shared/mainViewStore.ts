// What the main window's content area shows: the dashboard, the settings, or
// an open guide on top of either. The view survives restarts; the open guide
// does not.
import { create } from "zustand";
import { readLocal, writeLocal } from "../startup/localStore";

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
  return { view, openGuide: null };
}

export const mainViewStore = create<MainViewState>()((set) => ({
  view: "dashboard",
  openGuide: null,
  showDashboard: () => set(setView("dashboard")),
  showSettings: () => set(setView("settings")),
  openGuideRecord: (guide) => set({ openGuide: guide }),
  replaceOpenGuide: (guide) => set({ openGuide: guide }),
  closeGuide: () => set({ openGuide: null }),
}));

// Read once when the main window's frame starts; anything but "settings"
// gives the dashboard, and the value is written back at once.
export function loadMainView(): void {
  const view: MainView = readLocal(MAIN_VIEW_STORAGE_KEY) === "settings" ? "settings" : "dashboard";
  writeLocal(MAIN_VIEW_STORAGE_KEY, view);
  mainViewStore.setState({ view, openGuide: null });
}
