const timeline = {
  addProcessDescription: "Voeg een beschrijving van het proces toe...",
  ctrlEnterSave: "Ctrl+Enter om op te slaan",
  clickToAddProcess: "Klik om een beschrijving van het proces toe te voegen...",
  stopCapture: "Opname stoppen",
  startCapture: "Opname starten",
  backToLibrary: "Terug naar Mijn Guides",
  export: "Exporteren",
  noSteps: "Nog geen stappen opgenomen.",
  noStepsHint: 'Klik op "Opname starten" om je eerste stappen op te nemen.',

  deleteError: "Er is een fout opgetreden bij het verwijderen.",
  orderSaveError: "De nieuwe volgorde kon niet worden opgeslagen. De wijzigingen worden teruggedraaid.",
  insertStepError: "De stap kon niet worden ingevoegd.",
  deleteStepTitle: "Stap verwijderen",
  deleteStepsTitle: "Meerdere stappen verwijderen",
  deleteStepMessage: "Weet je zeker dat je deze stap wilt verwijderen?\nDit kan niet ongedaan worden gemaakt.",
  deleteStepsMessage: "Weet je zeker dat je alle {{count}} geselecteerde stappen wilt verwijderen?\nDit kan niet ongedaan worden gemaakt.",

  exportError: "Er is een fout opgetreden bij het exporteren naar {{format}}.",
  htmlFilter: "HTML-bestand",
  pdfFilter: "PDF-document",
  wordFilter: "Word-document",
  markdownFilter: "Markdown-bestand",
  saveDialogTitle: "Exporteren naar {{format}}",

  autoSync: "Automatische teamsynchronisatie",
  autoSyncHint: "Je wijzigingen worden automatisch gepubliceerd in de gedeelde teammappen.",
  editingPaused:
    "De teammap is niet bereikbaar, dus bewerken is gepauzeerd. Je wijzigingen tot nu toe blijven bewaard; bewerken gaat verder zodra de map terug is.",
};

export default timeline;
