const sortableStep = {
  stepDescriptionPlaceholder: "Voeg een uitgebreide beschrijving van deze stap toe...",
  ctrlEnterSave: "Ctrl+Enter om op te slaan",
  clickToAddDescription: "Klik om een beschrijving toe te voegen...",
};

export default sortableStep;
