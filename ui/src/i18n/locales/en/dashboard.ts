// The dashboard of guides: the list, its dialogs and its bulk actions.
const dashboard = {
  heading: "My Guides",
  subtitle: "Select a guide to edit or create a new one.",
  searchPlaceholder: "Search guides...",
  loadingGuides: "Loading guides",
  selectedCount: "{{count}} Selected",
  newGuide: "New Guide",
  emptyState: 'No guides yet. Click "New Guide" to start!',
  fetchFailedMessage:
    "Could not load your guides after several attempts. Check that the Tesmora engine is running, then try again.",
  retryLoadGuides: "Try again",
  noSearchResults: 'No guides match your search "{{query}}".',
  clearSearch: "Clear search",
  selectAllTitle: "Select all · Row: click to toggle, Shift+click for a range",
  selectVisibleGuides: "Select all visible guides",
  guideName: "Guide Name",
  author: "Author",
  lastUpdated: "Last Updated",
  lastEditedBy: "Last edited by {{name}}",
  noDescription: "No description provided.",
  stepCount_one: "{{count}} step",
  stepCount_other: "{{count}} steps",
  shiftClickRange: "Shift+click to select a range in this order",
  selectGuideAria: "Select {{title}}",
  editGuideDetails: "Edit guide details",
  deleteGuide: "Delete guide",

  createModalTitle: "Create New Guide",
  titlePlaceholder: "e.g., Onboarding New Users",
  descriptionOptional: "Description (Optional)",
  descriptionPlaceholder: "Short summary of the process...",
  create: "Create",
  editModalTitle: "Edit Guide",
  titleRequired: "Title is required",

  deleteModalTitle: "Delete Guide",
  deleteModalMessage:
    'Are you sure you want to delete "{{title}}"? \n\nThis action cannot be undone and all captured steps will be permanently removed.',
  deleteModalConfirm: "Delete Guide",
  deleteModalCancel: "Keep Guide",
  bulkDeleteSelected: "Delete selected",
  bulkDeleteEnabledTitle: "Permanently delete the selected guides and all their steps",
  bulkDeleteSharedEnabledTitle: "Permanently delete the selected guides from the shared library for all team members",
  bulkDeleteModalTitle: "Delete selected guides?",
  bulkDeleteSharedModalTitle: "Delete from shared library?",
  bulkDeleteModalMessage_one:
    "You are about to delete {{count}} guide.\n\nThis cannot be undone and all captured steps will be permanently removed.",
  bulkDeleteModalMessage_other:
    "You are about to delete {{count}} guides.\n\nThis cannot be undone and all captured steps will be permanently removed.",
  bulkDeleteSharedModalMessage_one:
    "You are about to permanently delete {{count}} guide from the shared library.\n\nThis removes the guide for ALL team members. Local copies on your machine are not deleted.",
  bulkDeleteSharedModalMessage_other:
    "You are about to permanently delete {{count}} guides from the shared library.\n\nThis removes the guides for ALL team members. Local copies on your machine are not deleted.",
  bulkDeleteModalConfirm: "Delete",
  bulkDeleteFailed: "Could not delete all guides. {{message}}\n\nThe list was refreshed.",

  bulkMoveToLocal: "Move to My Guides",
  bulkMoveToLocalEnabledTitle: "Copy the selected shared guides to your local My Guides library",
  bulkMoveToLocalSuccess: "{{count}} guide(s) moved to My Guides.",
  bulkMoveToLocalPartial: "Moved {{succeeded}} guide(s) to My Guides; {{failed}} could not be moved.",
  bulkPublish: "Publish to Team",
  bulkPublishEnabledTitle: "Publish the selected guides to a shared team folder",
  bulkPublishAria: "Publish {{count}} selected guides to a shared team folder",
  bulkPublishModalTitle: "Publish to shared folder",
  bulkPublishModalSubtitle_one: "Choose a team folder for {{count}} selected guide.",
  bulkPublishModalSubtitle_other: "Choose a team folder for {{count}} selected guides.",
  bulkPublishConfirm_one: "Publish {{count}} guide to {{libraryName}}",
  bulkPublishConfirm_other: "Publish {{count}} guides to {{libraryName}}",
  bulkPublishSuccess: "{{count}} guide(s) published to {{libraryName}}.",
  bulkPublishPartial: "Published {{succeeded}} guide(s) to {{libraryName}}; {{failed}} could not be published.",

  bulkExport: "Bulk export",
  bulkExportEnabledTitle: "Export selected guides to the folder you pick (one file per guide, same as guide export)",
  bulkExportModalTitle: "Bulk export",
  bulkExportModalSubtitleMany:
    "{{count}} guide(s) — files use each guide’s title as the filename (sanitized). Existing files with the same name are overwritten.",
  bulkExportModalSubtitleNone: "Select guides in the table, then try again",
  selectExportFolder: "Select folder to export to",
  bulkExportFailed: "Export failed. {{message}}\n\nIf a guide is missing, try refreshing the list.",

  titleLabel: "Title",
  bulkExportDisabledTitle: "Select at least one guide to export",
  bulkDeleteDisabledTitle: "Select at least one guide to delete",
};

export default dashboard;
