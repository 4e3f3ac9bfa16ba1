// The insert button between step cards and its menu.
const insertStep = {
  buttonTitle: "Insert Step",
  step: "Step",
  information: "Information",
  recording: "Recording",
};

export default insertStep;
