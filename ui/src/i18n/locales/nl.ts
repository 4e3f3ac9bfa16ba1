import type { TranslationTable } from "./en";
import dashboard from "./nl/dashboard";
import insertStep from "./nl/insertStep";
import recording from "./nl/recordingInstructions";
import sortableList from "./nl/sortableList";
import sortableStep from "./nl/sortableStep";
import stepList from "./nl/stepList";
import timeline from "./nl/timeline";
import image from "./nl/image";
import settingsRecording from "./nl/recording";
import widget from "./nl/widget";
import { exportModal, exportProgress } from "./nl/exportDialog";
import exportSettings from "./nl/exportSettings";
import backup from "./nl/backup";
import notificationSettings from "./nl/notificationSettings";

const nl: TranslationTable = {
  dashboard,
  timeline,
  stepList,
  insertStep,
  sortableStep,
  sortableList,
  recording,
  common: {
    cancel: "Annuleren",
    close: "Sluiten",
    confirm: "Bevestigen",
    delete: "Verwijderen",
    dismiss: "Verbergen",
    saveChanges: "Wijzigingen opslaan",
    create: "Aanmaken",
    export: "Exporteren",
    update: "Bijwerken",
    steps: "Stappen",
    actions: "Acties",
    title: "Titel",
    deselectAll: "Alles deselecteren",
    deselectAllGuides: "Alle guides deselecteren",
    openFolder: "Map openen",
    selected: "Geselecteerd",
    appDisconnected:
      "De verbinding met de app-backend is verbroken (dat gebeurt vaak als de ontwikkelserver opnieuw verbinding maakt). Start Tesmora opnieuw of laad dit venster opnieuw.",
    updateAvailableTitle: "Update beschikbaar (v{{version}})",
    updateNewVersionLabel: "Nieuwe versie beschikbaar",
    updateReleasedOn: "Uitgebracht op {{date}}",
    updateReleasedDateUnknown: "Releasedatum niet vermeld",
    updateReleaseNotes: "Releaseopmerkingen",
    updateAvailableBody: "Er staat een update klaar om te installeren.",
    updateInstallNow: "Nu installeren",
    updateInstalling: "Installeren…",
    updateDownloading: "Downloaden… {{percent}}%",
    updateDownloadingNoPct: "Downloaden…",
    updateDownloaded: "Download voltooid.",
    updateInstalledHint: "Is Tesmora niet vanzelf opnieuw gestart? Sluit het programma dan en open het opnieuw.",
    updateFailed: "De update is mislukt. Probeer het later opnieuw.",
    updateNotNewer:
      "Deze update (v{{version}}) is al geïnstalleerd of is niet nieuwer en kan daarom nu niet worden geïnstalleerd.",
  },
  mainEditor: {
    logoAlt: "Tesmora-logo",
    myGuides: "Mijn Guides",
    language: "Taal",
    menuTitle: "Instellingenmenu",
    openDocumentation: "Documentatie openen (website)",
    updateAvailableSidebar: "Update beschikbaar: v{{version}}",
    updateAction: "Nu installeren",
  },
  notifications: {
    title: "Meldingen",
    ariaOpen: "Meldingen openen",
    empty: "Geen meldingen.",
    markAllRead: "Alles als gelezen markeren",
    clearAll: "Alles wissen",
    deleteAria: "Deze melding verwijderen",
    idleBackupTitle: "Automatische back-up voltooid",
    idleBackupBody: "{{fileName}}",
    updateTitle: "Update beschikbaar",
    updateBody: "Versie v{{version}} staat klaar om te installeren.",
    updateAction: "Nu installeren",
    guideStaleTitle: "Guides moeten misschien worden nagekeken",
    guideStaleBody_one:
      "Eén guide is al meer dan {{days}} dagen niet bewerkt. Open hem en controleer of de stappen nog kloppen.",
    guideStaleBody_other:
      "{{count}} guides zijn al meer dan {{days}} dagen niet bewerkt. Kijk ze zo snel mogelijk na.",
    guideStaleExamples: "Bijvoorbeeld: {{list}}",
    guideStaleExpandHint: "Klik om alle guides te tonen.",
    guideStaleCollapseHint: "Klik om in te klappen",
    guideStaleListAria: "Guides die moeten worden nagekeken",
  },
  errorBoundary: {
    title: "Er is iets misgegaan",
    body: "Er is een onverwachte fout opgetreden in de editor. Probeer de app te vernieuwen.",
    refresh: "App vernieuwen",
  },
  settings: {
    tabName: "Instellingen",
    subtitle: "Beheer je voorkeuren en de werking van Tesmora.",
    menuTitle: "Instellingenmenu",
    menuSectionApp: "App",
    menuSectionInfo: "Info",
    general: {
      title: "Algemeen",
      subtitle: "Taal, weergave en opstarten.",
      language: "Taal",
      theme: "Thema",
      themeLight: "Licht",
      themeDark: "Donker",
      themeSystem: "Systeemstandaard",
      launchAtLoginLabel: "Starten bij aanmelden",
      launchAtLoginHint: "Start Tesmora zodra je je aanmeldt.",
      launchAtLoginError:
        "De opstartinstelling kon niet worden bijgewerkt. Probeer het opnieuw of wijzig de instelling in je systeeminstellingen.",
    },
    about: {
      title: "Over",
      subtitle: "Versie, licenties en updates.",
      versionLabel: "Versie",
      updateCheck: "Controleren op updates",
      updateChecking: "Controleren…",
      updateNone: "Je bent up-to-date.",
      updateError: "Controleren op updates is mislukt. Probeer het later opnieuw.",
      releaseNotesLink: "Releaseopmerkingen",
      eulaLink: "Licentieovereenkomst",
      privacyPolicyLink: "Privacybeleid",
      thirdPartyLink: "Licenties van derden",
    },
    collaboration: {
      title: "Gedeelde guides",
      subtitle: "Werk samen met je team door gedeelde mappen te koppelen (OneDrive, Dropbox, enz.).",
      sharedGuidesPolicyTitle: "Zo werkt het bewerken van gedeelde guides",
      sharedGuidesPolicyBody:
        "Tesmora toont gedeelde guides uit een lokale cache, zodat je teambibliotheek zichtbaar blijft, ook als synchroniseren traag is. Je kunt een guide bewerken als de teammap bereikbaar is, de projectbestanden gedownload zijn (geen cloudplaatsaanduidingen), de versies met de cache overeenkomen, je internet hebt en geen teamlid de bewerkingsvergrendeling heeft. Tesmora controleert niet of OneDrive, Dropbox of een andere synchronisatie-app draait. Staan de bestanden al op schijf en lijken ze actueel, dan kun je bewerken terwijl synchroniseren gepauzeerd is; wijzigingen gaan mee zodra er weer gesynchroniseerd wordt. Een grijs label betekent dat Tesmora een probleem met een map, bestand, versie of netwerk zag — niet dat een bepaalde synchronisatie-app gesloten is. Spreek met teamleden af wie welke guide bewerkt.",
      addLibrary: "Teambibliotheek toevoegen",
      removeLibrary: "Bibliotheek verwijderen",
      libraryName: "Teamnaam",
      libraryPath: "Pad van gedeelde map",
      displayName: "Je weergavenaam",
      displayNameHint: "Deze naam zien teamleden als je een gedeelde guide bewerkt.",
      noLibraries: "Geen gedeelde guidemappen gekoppeld.",
      addLibraryTitle: "Koppelen aan een teambibliotheek",
      addLibraryNamePlaceholder: "bijv. Financieel team",
      addLibraryPathPlaceholder: "Kies de gedeelde map...",
      removeConfirmTitle: "Gedeelde guidemap verwijderen?",
      removeConfirmMessage:
        'Weet je zeker dat je de koppeling met "{{name}}" wilt verbreken? Er worden geen bestanden in de gedeelde map verwijderd, maar je ziet geen updates van deze gedeelde guides meer.',
      sharedBadge: "Gedeeld",
      sharedWith: "Gedeeld met",
      locked: "Vergrendeld door een teamlid",
      lockedBy: "Vergrendeld door {{name}}",
      bulkActionLockedError: "Bulkactie niet mogelijk: {{count}} geselecteerde guide(s) zijn vergrendeld door een teamlid.",
      notificationTitle: "Gedeelde guide bijgewerkt",
      notificationTitleShared: "Nieuwe gedeelde guide",
      notificationTitleDeleted: "Gedeelde guide verwijderd",
      notificationShared: 'Guide "{{title}}" is gedeeld in {{libraryName}}',
      notificationUpdated: 'Guide "{{title}}" is bijgewerkt in {{libraryName}}',
      notificationDeleted: 'Guide "{{title}}" is verwijderd uit {{libraryName}}',
      sharedBy: "Gedeeld door {{name}}",
      updatedBy: "Bijgewerkt door {{name}}",
      deletedBy: "Verwijderd door {{name}}",
    },
    recording: settingsRecording,
    export: exportSettings,
    backup,
    notifications: notificationSettings,
  },
  exportModal,
  exportProgress,
  image,
  widget,
};

export default nl;
