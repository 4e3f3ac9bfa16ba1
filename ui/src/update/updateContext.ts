// What the screens use of the update provider (UpdateProvider): the waiting
// update, the check and the install. Screens drawn outside the provider (the
// capture widget's window, a test) get null from useOptionalUpdate() and
// leave out their update controls.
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

export function useUpdate(): UpdateApi {
  const api = useContext(UpdateContext);
  if (!api) throw new Error("useUpdate must be used within UpdateProvider");
  return api;
}
