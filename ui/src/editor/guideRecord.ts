import type { OpenGuide } from "../shared/mainViewStore";

// The stored description of the open guide's record (null when it has none).
export function storedDescription(project: OpenGuide): string | null {
  return typeof project.description === "string" ? project.description : null;
}
