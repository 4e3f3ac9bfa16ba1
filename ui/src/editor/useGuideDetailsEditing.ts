// Storing the open guide's title and description from the editor's header.
import { useRef } from "react";
import { invoke } from "../bridge/bridge";
import { invokeWithRetry } from "../ipc/invokeWithRetry";
import { linkifyPlainText } from "../links/linkifyPlainText";
import type { OpenGuide } from "../shared/mainViewStore";
import { storedDescription } from "./guideRecord";

export interface GuideDetailSaves {
  // Each takes the typed text and answers whether its field may close.
  saveTitle: (typed: string) => Promise<boolean>;
  saveDescription: (typed: string) => Promise<boolean>;
}

interface Input {
  project: OpenGuide;
  libraryId: string;
  readOnly: boolean;
  onUpdateProject: (project: OpenGuide) => void;
}

// The savers keep their identity; they read the latest record, which a save
// that answers while another is typed may have changed.
export function useGuideDetailsEditing(input: Input): GuideDetailSaves {
  const latest = useRef(input);
  latest.current = input;
  const saves = useRef<GuideDetailSaves | null>(null);
  if (saves.current === null) {
    const update = async (title: string, description: string | null, failure: string) => {
      const { project, libraryId, onUpdateProject } = latest.current;
      try {
        await invokeWithRetry(() => invoke("update_project", { id: project.id, title, description, libraryId }));
        const now = latest.current.project;
        onUpdateProject({ ...now, title, description });
        return true;
      } catch (error) {
        console.error(failure, error);
        return false;
      }
    };
    saves.current = {
      saveTitle: async (typed) => {
        if (latest.current.readOnly) return false;
        const { project } = latest.current;
        const title = linkifyPlainText(typed.trim());
        if (title === "" || title === project.title) return true;
        return update(title, storedDescription(project), "Failed to update project title:");
      },
      saveDescription: async (typed) => {
        if (latest.current.readOnly) return false;
        const { project } = latest.current;
        const text = linkifyPlainText(typed.trim());
        if (text === (storedDescription(project) ?? "")) return true;
        return update(project.title, text === "" ? null : text, "Failed to update project description:");
      },
    };
  }
  return saves.current;
}
