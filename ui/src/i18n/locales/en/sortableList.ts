// What assistive technology hears while a step is dragged by keyboard.
const sortableList = {
  roleDescription: "movable step",
  instructions:
    "To pick up a step, press Space or Enter. Move it with the arrow keys, then press Space or Enter to drop it, or Escape to cancel.",
  pickedUp: "Picked up the step at position {{position}}.",
  movedOver: "The step is now at position {{position}}.",
  dropped: "The step was dropped at position {{position}}.",
  cancelled: "Moving the step was cancelled.",
};

export default sortableList;
