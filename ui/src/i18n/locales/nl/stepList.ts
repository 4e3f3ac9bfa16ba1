const stepList = {
  header: "Stappen",
  delete: "Verwijderen",
  newStep: "Nieuwe stap",
  deleteStep: "Stap verwijderen",
  selectStepAria: "Stap selecteren: {{label}}",
};

export default stepList;
