// The export dialog and the progress overlay of every long job.
export const exportModal = {
  defaultTitle: "Guide exporteren",
  emDash: "—",
  pdfName: "PDF",
  markdownName: "Markdown",
  htmlName: "HTML",
  wordName: "Word (DOCX)",
  pdfDescPro: "Professionele documentatie in je eigen huisstijl.",
  markdownDesc: "Standaard Markdown-bestand met bijgevoegde afbeeldingen.",
  htmlDesc: "Interactieve losse guide met ingesloten afbeeldingen.",
  wordDesc: "Te bewerken in Microsoft Word.",
  presetLabel: "Exportpreset",
  presetHint: "Huisstijl alleen voor deze export. Verandert je actieve preset in Instellingen niet.",
};

export const exportProgress = {
  exportingGuide: "Guide exporteren",
  exportingGuides: "Guides exporteren",
  exportComplete: "Export voltooid!",
  exportCompleteGuides: "Export voltooid!",
  optimizing: "Media optimaliseren...",
  finalizing: "Document afronden...",
  finalizingFolder: "Afronden in de gekozen map…",
  ready: "Je guide is klaar voor gebruik",
  readyFolder: "Je export staat klaar in de gekozen map",
};
