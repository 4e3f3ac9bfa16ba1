const sortableList = {
  roleDescription: "verplaatsbare stap",
  instructions:
    "Druk op spatie of Enter om een stap op te pakken. Verplaats hem met de pijltjestoetsen en druk daarna op spatie of Enter om hem neer te zetten, of op Escape om te annuleren.",
  pickedUp: "De stap op positie {{position}} is opgepakt.",
  movedOver: "De stap staat nu op positie {{position}}.",
  dropped: "De stap is neergezet op positie {{position}}.",
  cancelled: "Het verplaatsen van de stap is geannuleerd.",
};

export default sortableList;
