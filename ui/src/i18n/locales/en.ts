// English: the reference table. Every other language holds exactly these keys.
import dashboard from "./en/dashboard";
import insertStep from "./en/insertStep";
import recording from "./en/recordingInstructions";
import sortableList from "./en/sortableList";
import sortableStep from "./en/sortableStep";
import stepList from "./en/stepList";
import timeline from "./en/timeline";
import image from "./en/image";
import settingsRecording from "./en/recording";
import widget from "./en/widget";
import { exportModal, exportProgress } from "./en/exportDialog";
import exportSettings from "./en/exportSettings";
import backup from "./en/backup";
import notificationSettings from "./en/notificationSettings";

const en = {
  dashboard,
  timeline,
  stepList,
  insertStep,
  sortableStep,
  sortableList,
  recording,
  common: {
    cancel: "Cancel",
    close: "Close",
    confirm: "Confirm",
    delete: "Delete",
    dismiss: "Dismiss",
    saveChanges: "Save changes",
    create: "Create",
    export: "Export",
    update: "Update",
    steps: "Steps",
    actions: "Actions",
    title: "Title",
    deselectAll: "Deselect all",
    deselectAllGuides: "Deselect all guides",
    openFolder: "Open Folder",
    selected: "Selected",
    pageRestarted:
      "Tesmora's window stopped unexpectedly and was loaded again. Your guides are safe; work that was running, such as an export, went on in the background.",
    appDisconnected:
      "Lost connection to the app backend (common when the dev server reconnects). Restart Tesmora or reload this window.",
    updateAvailableTitle: "Update available (v{{version}})",
    updateNewVersionLabel: "New version available",
    updateReleasedOn: "Released {{date}}",
    updateReleasedDateUnknown: "Release date not listed",
    updateReleaseNotes: "Release notes",
    updateAvailableBody: "An update is ready to install.",
    updateInstallNow: "Install now",
    updateInstalling: "Installing…",
    updateDownloading: "Downloading… {{percent}}%",
    updateDownloadingNoPct: "Downloading…",
    updateDownloaded: "Download finished.",
    updateInstalledHint: "If Tesmora did not restart automatically, close and reopen it.",
    updateFailed: "Update failed. Try again later.",
    updateNotNewer:
      "This update (v{{version}}) is already installed or is not newer, so it cannot be installed right now.",
  },
  mainEditor: {
    logoAlt: "Tesmora Logo",
    myGuides: "My Guides",
    language: "Language",
    menuTitle: "Settings Menu",
    openDocumentation: "Open documentation (website)",
    updateAvailableSidebar: "Update available: v{{version}}",
    updateAction: "Install now",
  },
  notifications: {
    title: "Notifications",
    ariaOpen: "Open notifications",
    empty: "No notifications.",
    markAllRead: "Mark all read",
    clearAll: "Clear all",
    deleteAria: "Remove this notification",
    idleBackupTitle: "Automatic backup complete",
    idleBackupBody: "{{fileName}}",
    updateTitle: "Update available",
    updateBody: "Version v{{version}} is ready to install.",
    updateAction: "Install now",
    guideStaleTitle: "Guides may need a review",
    guideStaleBody_one:
      "One guide has not been edited in over {{days}} days. Open it and confirm the steps are still accurate.",
    guideStaleBody_other:
      "{{count}} guides have not been edited in over {{days}} days. Please review them as soon as possible.",
    guideStaleExamples: "Examples: {{list}}",
    guideStaleExpandHint: "Click to show every guide.",
    guideStaleCollapseHint: "Click to collapse",
    guideStaleListAria: "Guides that need a review",
  },
  errorBoundary: {
    title: "Something went wrong",
    body: "An unexpected error occurred in the editor. You can try refreshing the app.",
    refresh: "Refresh App",
  },
  settings: {
    tabName: "Settings",
    subtitle: "Manage your preferences and how Tesmora works.",
    menuTitle: "Settings Menu",
    menuSectionApp: "App",
    menuSectionInfo: "Info",
    general: {
      title: "General",
      subtitle: "Language, appearance and start-up.",
      language: "Language",
      theme: "Theme",
      themeLight: "Light",
      themeDark: "Dark",
      themeSystem: "System Default",
      launchAtLoginLabel: "Run at sign-in",
      launchAtLoginHint: "Start Tesmora when you sign in.",
      launchAtLoginError: "Could not update the startup setting. Try again or change it in your system settings.",
    },
    about: {
      title: "About",
      subtitle: "Version, licenses and updates.",
      versionLabel: "Version",
      updateCheck: "Check for updates",
      updateChecking: "Checking…",
      updateNone: "You are up to date.",
      updateError: "Update check failed. Please try again later.",
      releaseNotesLink: "Release notes",
      eulaLink: "License agreement",
      privacyPolicyLink: "Privacy policy",
      thirdPartyLink: "Third-party licenses",
    },
    collaboration: {
      title: "Shared Guides",
      subtitle: "Work together with your team by connecting shared folders (OneDrive, Dropbox, etc.).",
      sharedGuidesPolicyTitle: "How shared guide editing works",
      sharedGuidesPolicyBody:
        "Tesmora lists shared guides from a local cache so your team library stays visible even when sync is slow. You can edit a guide when the team folder is reachable, project files are downloaded (not cloud placeholders), versions match the cache, you have internet, and no teammate holds the edit lock. Tesmora does not check whether OneDrive, Dropbox, or another sync app is running. If files are already on disk and look current, you may edit while sync is paused; changes upload when sync runs again. A gray badge means Tesmora detected a folder, file, version, or network issue—not that a specific sync program is closed. Coordinate with teammates to avoid editing the same guide at the same time.",
      addLibrary: "Add Team Library",
      removeLibrary: "Remove Library",
      libraryName: "Team Name",
      libraryPath: "Shared Folder Path",
      displayName: "Your Display Name",
      displayNameHint: "This name is shown to teammates when you are editing a shared guide.",
      noLibraries: "No shared guide folders connected.",
      addLibraryTitle: "Connect to a Team Library",
      addLibraryNamePlaceholder: "e.g., Finance Team",
      addLibraryPathPlaceholder: "Pick the shared folder...",
      removeConfirmTitle: "Remove Shared Guide Folder?",
      sharedGuidesPolicyShort:
        "Shared guides use your synced team folder. Tesmora does not detect sync apps; you can edit when files on disk look ready. Gray badges mean folder, download, version, or network issues.",
      noGuidesInLibraries: "No guides in your team libraries yet.",
      unavailableNetworkOffline: "No internet",
      unavailableOffline: "Team folder offline",
      unavailableNotReady: "Team folder starting",
      unavailableMissing: "Not on team folder",
      unavailableNotSynced: "Still downloading",
      unavailableOutdated: "Syncing updates",
      unavailableRowTitle: "This shared guide is not ready to edit yet.",
      unavailableOpenBlocked: "This shared guide is not available to edit until the team folder finishes syncing.",
      teams: "Teams",
      publish: "Publish to Team",
      update: "Update Team Guide",
      unshare: "Unshare",
      moveToLocal: "Move to Local",
      deleteFromLibrary: "Delete from Library",
      deleteFromLibraryConfirmTitle: "Delete from Shared Library?",
      deleteFromLibraryConfirmMessage:
        'Are you sure you want to permanently delete "{{title}}" from the shared library "{{libraryName}}"? \n\nThis will remove the guide for ALL team members. If you have a local copy, it will remain on your machine but will no longer be shared.',
      createFolderConfirmTitle: "Team folder not found ({{name}})",
      createFolderConfirmMessage:
        "The team folder is missing at:\n\n{{path}}\n\nIt may have been moved or disconnected from sync. Create this folder and publish?",
      createFolderConfirmButton: "Create folder and publish",
      publishSuccess: "Guide moved to shared library",
      errorPublishFailed: "Failed to publish guide to the shared folder.",
      syncSuccess: "Guide moved to local storage",
      errorSyncFailed: "Failed to sync guide from the shared folder.",
      unshareSuccess: "Guide removed from shared library",
      errorUnshareFailed: "Failed to unshare guide from the shared folder.",
      removeConfirmMessage:
        'Are you sure you want to disconnect from "{{name}}"? This will not delete any files in the shared folder, but you will no longer see updates for these shared guides.',
      sharedBadge: "Shared",
      sharedWith: "Shared with",
      locked: "Locked by a teammate",
      lockedBy: "Locked by {{name}}",
      bulkActionLockedError: "Cannot perform bulk action: {{count}} selected guide(s) are locked by a teammate.",
      notificationTitle: "Shared guide updated",
      notificationTitleShared: "New shared guide",
      notificationTitleDeleted: "Shared guide removed",
      notificationShared: 'Guide "{{title}}" was shared in {{libraryName}}',
      notificationUpdated: 'Guide "{{title}}" was updated in {{libraryName}}',
      notificationDeleted: 'Guide "{{title}}" was removed from {{libraryName}}',
      sharedBy: "Shared by {{name}}",
      updatedBy: "Updated by {{name}}",
      deletedBy: "Deleted by {{name}}",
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

export default en;

// The shape every table must have: the same tree, every leaf a text.
type Texts<T> = { [K in keyof T]: T[K] extends string ? string : Texts<T[K]> };
export type TranslationTable = Texts<typeof en>;
