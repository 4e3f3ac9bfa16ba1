// A stored text as one line of plain text, for places that show no links
// (table rows, breadcrumbs, dialog subtitles, file names): each link that
// would be drawn as a link reads as its own text, the rest as stored.
import { splitTextIntoLinks } from "./splitTextIntoLinks";

export function plainText(text: string): string {
  return splitTextIntoLinks(text)
    .map((segment) => (segment.kind === "link" ? segment.display : segment.value))
    .join("");
}
