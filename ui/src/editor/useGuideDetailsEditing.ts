// Editing the open guide's title and description in the editor's header.
import { useEffect, useRef, useState } from "react";
import { invoke } from "../bridge/bridge";
import { invokeWithRetry } from "../ipc/invokeWithRetry";
import { linkifyPlainText } from "../links/linkifyPlainText";
import type { OpenGuide } from "../shared/mainViewStore";
import { storedDescription } from "./guideRecord";

export interface DetailField {
  editing: boolean;
  text: string;
  start: () => void;
  change: (text: string) => void;
  save: () => Promise<void>;
  // Closes the field and gives back the stored text.
  cancel: () => void;
}

interface Input {
  project: OpenGuide;
  libraryId: string;
  readOnly: boolean;
  onUpdateProject: (project: OpenGuide) => void;
}

function useField(stored: string, store: (text: string) => Promise<boolean>, readOnly: boolean, unchanged: (text: string) => boolean): DetailField {
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState(stored);
  const busy = useRef(false);
  const open = useRef(false);
  open.current = editing;

  // A new record from the host resets the typed text.
  useEffect(() => setText(stored), [stored]);

  const close = () => {
    setEditing(false);
    setText(stored);
  };
  return {
    editing,
    text,
    start: () => setEditing(true),
    change: setText,
    cancel: close,
    save: async () => {
      if (readOnly || busy.current || !open.current) return;
      const result = linkifyPlainText(text.trim());
      if (unchanged(result)) {
        close();
        return;
      }
      busy.current = true;
      try {
        if (await store(result)) setEditing(false);
      } finally {
        busy.current = false;
      }
    },
  };
}

export function useGuideDetailsEditing({ project, libraryId, readOnly, onUpdateProject }: Input) {
  const description = storedDescription(project);
  const update = async (title: string, newDescription: string | null, failure: string) => {
    try {
      await invokeWithRetry(() => invoke("update_project", { id: project.id, title, description: newDescription, libraryId }));
      onUpdateProject({ ...project, title, description: newDescription });
      return true;
    } catch (error) {
      console.error(failure, error);
      return false;
    }
  };
  const title = useField(
    project.title,
    (text) => update(text, description, "Failed to update project title:"),
    readOnly,
    (text) => text === "" || text === project.title,
  );
  const descriptionField = useField(
    description ?? "",
    (text) => update(project.title, text === "" ? null : text, "Failed to update project description:"),
    readOnly,
    (text) => text === (description ?? ""),
  );
  return { title, description: descriptionField };
}
