// The editor's side list of steps.
const stepList = {
  header: "Steps",
  delete: "Delete",
  newStep: "New Step",
  deleteStep: "Delete step",
  selectStepAria: "Select step: {{label}}",
};

export default stepList;
