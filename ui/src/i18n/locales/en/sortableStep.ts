// The description of a step card.
const sortableStep = {
  stepDescriptionPlaceholder: "Add a detailed description for this step...",
  ctrlEnterSave: "Ctrl+Enter to save",
  clickToAddDescription: "Click to add description...",
};

export default sortableStep;
