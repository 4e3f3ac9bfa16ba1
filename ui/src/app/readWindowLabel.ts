import { windowLabel } from "../bridge/bridge";

// The window this copy of the page runs in; "main" when the shell cannot say.
export function readWindowLabel(): string {
  try {
    return windowLabel();
  } catch (error) {
    console.error("App: Window detection failed", error);
    return "main";
  }
}
