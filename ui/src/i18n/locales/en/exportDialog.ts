// The export dialog and the progress overlay of every long job.
export const exportModal = {
  defaultTitle: "Export Guide",
  emDash: "—",
  pdfName: "PDF",
  markdownName: "Markdown",
  htmlName: "HTML",
  wordName: "Word (DOCX)",
  pdfDescPro: "White-labeled professional documentation.",
  markdownDesc: "Standard Markdown file with attached images.",
  htmlDesc: "Interactive standalone guide with embedded images.",
  wordDesc: "Editable in Microsoft Word.",
  presetLabel: "Export preset",
  presetHint: "Branding for this export only. Does not change your active preset in Settings.",
};

export const exportProgress = {
  exportingGuide: "Exporting Guide",
  exportingGuides: "Exporting guides",
  exportComplete: "Export Complete!",
  exportCompleteGuides: "Export complete!",
  optimizing: "Optimizing Media...",
  finalizing: "Finalizing Document...",
  finalizingFolder: "Finalizing in selected folder…",
  ready: "Your guide is ready for use",
  readyFolder: "Your export is ready in the selected folder",
};
