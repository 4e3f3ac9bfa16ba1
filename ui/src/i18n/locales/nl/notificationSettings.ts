import type { TranslationTable } from "../en";

const notificationSettings: TranslationTable["settings"]["notifications"] = {
  title: "Meldingsinstellingen",
  subtitle: "Kies welke meldingen je in de app krijgt.",
  guideStaleLabel: "Herinneringen voor verouderde guides",
  guideStaleHint:
    "Als dit aan staat, kunnen guides waarvan de laatste bewerking ouder is dan de drempel een melding bij de bel toevoegen (hooguit eens per 7 dagen zolang ze verouderd blijven). Gebruik dit als aanleiding om een guide te openen en te controleren of de schermafbeeldingen en teksten nog bij de werkwijze passen.",
  guideStaleThreshold: "Beschouw een guide als “verouderd” na",
  guideStalePresetDays: "{{days}} dagen sinds laatste bewerking",
  guideStaleCheckNow: "Nu controleren",
  guideStaleCheckNowRunning: "Controleren…",
  guideStaleCheckAdded_one: "{{count}} verouderde guide is aan de meldingen toegevoegd.",
  guideStaleCheckAdded_other: "{{count}} verouderde guides zijn aan de meldingen toegevoegd.",
  guideStaleCheckNoStale: "Er zijn nu geen guides die aan je drempel voldoen.",
  guideStaleCheckNoGuides: "Er zijn geen guides om te controleren.",
  guideStaleCheckBusy: "Er loopt al een controle. Probeer het zo opnieuw.",
  guideStaleCheckError: "De controle is mislukt. Probeer het opnieuw als de bibliotheek klaar is met laden.",
  collaborationNotifySharedLabel: "Nieuwe gedeelde guides",
  collaborationNotifySharedHint: "Meld het als een teamgenoot een nieuwe guide in een teambibliotheek deelt.",
  collaborationNotifyUpdatedLabel: "Updates van gedeelde guides",
  collaborationNotifyUpdatedHint: "Meld het als een teamgenoot een gedeelde guide bijwerkt.",
  collaborationNotifyDeletedLabel: "Verwijderde gedeelde guides",
  collaborationNotifyDeletedHint: "Meld het als een teamgenoot een gedeelde guide verwijdert.",
  backupCompleteLabel: "Automatische back-up voltooid",
  backupCompleteHint:
    "Als dit aan staat, toont een voltooide automatische back-up een korte melding en komt er een item bij de meldingenbel. Zet dit uit als je een stille back-up wilt.",
};

export default notificationSettings;
