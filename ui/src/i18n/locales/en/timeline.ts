// The guide editor: header, empty guide, step actions, export and team sync.
const timeline = {
  addProcessDescription: "Add a process description...",
  ctrlEnterSave: "Ctrl+Enter to save",
  clickToAddProcess: "Click to add process description...",
  stopCapture: "Stop Capture",
  startCapture: "Start Capture",
  backToLibrary: "Back to My Guides",
  export: "Export",
  noSteps: "No steps recorded yet.",
  noStepsHint: 'Click "Start Capture" to record your first steps.',

  deleteError: "An error occurred during deletion.",
  orderSaveError: "Failed to save new order. Reverting changes.",
  insertStepError: "Failed to insert step.",
  deleteStepTitle: "Delete Step",
  deleteStepsTitle: "Delete Multiple Steps",
  deleteStepMessage: "Are you sure you want to delete this step?\nThis action cannot be undone.",
  deleteStepsMessage: "Are you sure you want to delete all {{count}} selected steps?\nThis action cannot be undone.",

  exportError: "An error occurred during {{format}} export.",
  htmlFilter: "HTML File",
  pdfFilter: "PDF Document",
  wordFilter: "Word Document",
  markdownFilter: "Markdown File",
  saveDialogTitle: "Export to {{format}}",

  autoSync: "Team Auto-sync",
  autoSyncHint: "Your changes are automatically published to the shared team folders.",
  editingPaused:
    "The team folder cannot be reached, so editing is paused. Your changes so far are kept; editing resumes when the folder is back.",
};

export default timeline;
