const insertStep = {
  buttonTitle: "Stap invoegen",
  step: "Stap",
  information: "Informatie",
  recording: "Opname",
};

export default insertStep;
