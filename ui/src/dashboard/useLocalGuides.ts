import { useCallback, useEffect, useRef, useState } from "react";
import { invoke } from "../bridge/bridge";
import { invokeWithRetry } from "../ipc/invokeWithRetry";
import { unreadableGuidesOf, type Project, type UnreadableGuide } from "../records/project";

const ATTEMPTS = 4;
const PAUSE_MS = 500;

export interface LocalGuides {
  guides: Project[];
  setGuides: (update: (guides: Project[]) => Project[]) => void;
  // Guides whose rows could not be read, left out of `guides`.
  leftOut: UnreadableGuide[];
  loading: boolean;
  fetchFailed: boolean;
  // Silent loads keep the table on screen instead of the placeholder rows.
  load: (silent?: boolean) => Promise<void>;
}

// The guides of the local library, newest change first, as the core lists
// them. A load is tried four times before the dashboard gives up. A guide
// whose row cannot be read is left out of the list and named apart.
export function useLocalGuides(): LocalGuides {
  const [guides, setGuideList] = useState<Project[]>([]);
  const [leftOut, setLeftOut] = useState<UnreadableGuide[]>([]);
  const [loading, setLoading] = useState(true);
  const [fetchFailed, setFetchFailed] = useState(false);
  const alive = useRef(true);

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const load = useCallback(async (silent = false) => {
    if (!silent) setLoading(true);
    setFetchFailed(false);
    for (let attempt = 1; alive.current; attempt++) {
      try {
        const list = await invokeWithRetry(() => invoke("get_projects", { libraryId: "local" }));
        setGuideList(Array.isArray(list) ? list : []);
        setFetchFailed(false);
        // Only a notice: a failure here leaves the list as it is.
        const unreadable = await invoke("get_unreadable_projects", { libraryId: "local" }).catch(() => []);
        if (alive.current) setLeftOut(unreadableGuidesOf(unreadable));
        break;
      } catch (error) {
        console.error("Failed to fetch projects:", error);
        if (attempt >= ATTEMPTS) {
          setGuideList([]);
          setFetchFailed(true);
          break;
        }
        await new Promise((resolve) => setTimeout(resolve, PAUSE_MS));
      }
    }
    if (!silent) setLoading(false);
  }, []);

  const setGuides = useCallback((update: (guides: Project[]) => Project[]) => setGuideList(update), []);
  return { guides, setGuides, leftOut, loading, fetchFailed, load };
}
