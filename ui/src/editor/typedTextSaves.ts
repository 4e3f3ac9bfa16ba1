// What is being typed into the editor's open fields, stored on request of
// the shell before the window closes or the program ends: a field stores its
// text on Enter or when it is left, and closing the window does neither.
type Save = () => Promise<void>;

const saves = new Set<Save>();

declare global {
  interface Window {
    // Called by the shell; resolves once every open field's text is stored
    // (or its save failed).
    __tesmoraSaveTypedTexts?: () => Promise<void>;
  }
}

export function registerTypedTextSave(save: Save): () => void {
  saves.add(save);
  return () => {
    saves.delete(save);
  };
}

export async function saveTypedTexts(): Promise<void> {
  await Promise.all(
    [...saves].map((save) =>
      save().catch((error: unknown) => {
        console.error("Failed to store a typed text before closing:", error);
      }),
    ),
  );
}

if (typeof window !== "undefined") window.__tesmoraSaveTypedTexts = saveTypedTexts;
