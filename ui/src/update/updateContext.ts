// What the screens use of the update provider. The provider itself (check,
// install, prompt) joins the main window's provider chain with the update
// feature; until then useOptionalUpdate() answers null and the screens leave
// out their update controls.
import { createContext, useContext } from "react";

export interface AvailableUpdate {
  version: string;
  releaseNotesUrl: string;
  releasedAt: string | null;
}

export interface UpdateApi {
  available: AvailableUpdate | null;
  // Answers the update found or null; rejects when a manual check failed.
  checkForUpdates: (options: { source?: "startup" | "manual" }) => Promise<AvailableUpdate | null>;
  installUpdate: () => Promise<{ started: boolean }>;
}

export const UpdateContext = createContext<UpdateApi | null>(null);

export function useOptionalUpdate(): UpdateApi | null {
  return useContext(UpdateContext);
}
