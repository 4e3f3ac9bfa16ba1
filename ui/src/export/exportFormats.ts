// The four output formats of an export, in the order the dialog lists them.
import type { CommandName } from "../bridge/commands";

export type ExportFormat = "pdf" | "markdown" | "html" | "docx";

export interface ExportFormatInfo {
  format: ExportFormat;
  nameKey: string;
  descriptionKey: string;
  extension: string;
  filterKey: string;
  // Only the HTML and PDF writers take a document language.
  sendsLocale: boolean;
}

export const exportFormats: readonly ExportFormatInfo[] = [
  { format: "pdf", nameKey: "exportModal.pdfName", descriptionKey: "exportModal.pdfDescPro", extension: "pdf", filterKey: "timeline.pdfFilter", sendsLocale: true },
  { format: "markdown", nameKey: "exportModal.markdownName", descriptionKey: "exportModal.markdownDesc", extension: "md", filterKey: "timeline.markdownFilter", sendsLocale: false },
  { format: "html", nameKey: "exportModal.htmlName", descriptionKey: "exportModal.htmlDesc", extension: "html", filterKey: "timeline.htmlFilter", sendsLocale: true },
  { format: "docx", nameKey: "exportModal.wordName", descriptionKey: "exportModal.wordDesc", extension: "docx", filterKey: "timeline.wordFilter", sendsLocale: false },
];

export const exportCommandByFormat = {
  pdf: "export_project_to_pdf",
  markdown: "export_project_to_markdown",
  html: "export_project_to_html",
  docx: "export_project_to_docx",
} as const satisfies Record<ExportFormat, CommandName>;

export function formatInfo(format: ExportFormat): ExportFormatInfo {
  return exportFormats.find((info) => info.format === format)!;
}
