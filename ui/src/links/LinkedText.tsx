import type { MouseEvent } from "react";
import { openUrl } from "../bridge/shellOps";
import { splitTextIntoLinks } from "./splitTextIntoLinks";

// A stored text with its links drawn as links. A click on a link opens it in
// the system's browser or mail program and goes no further, so the text
// around it does not start editing. Every piece is drawn as text, never as
// markup.
export function LinkedText({ text }: { text: string }) {
  return (
    <>
      {splitTextIntoLinks(text).map((segment, index) =>
        segment.kind === "text" ? (
          <span key={index}>{segment.value}</span>
        ) : (
          <a
            key={index}
            href={segment.href}
            onClick={(event: MouseEvent) => {
              event.preventDefault();
              event.stopPropagation();
              openUrl(segment.href).catch((error: unknown) => console.error("Failed to open link:", error));
            }}
            className="text-accent-700 underline underline-offset-2 hover:text-accent-600 dark:text-accent-400"
          >
            {segment.display}
          </a>
        ),
      )}
    </>
  );
}
