// Lasting notifications of the main window, kept newest first in local storage.
interface NotificationBase {
  id: string;
  createdAt: number;
  read: boolean;
}

export interface IdleBackupNotification extends NotificationBase {
  kind: "idle_backup";
  zipPath: string;
}

export interface GuideStaleNotification extends NotificationBase {
  kind: "guide_stale_review";
  staleGuideCount: number;
  thresholdDays: number;
  sampleTitles: string[];
}

export interface UpdateAvailableNotification extends NotificationBase {
  kind: "update_available";
  version: string;
  releaseNotesUrl?: string;
  releasedAt?: string;
}

export type CollaborationAction = "shared" | "updated" | "deleted";

export interface CollaborationNotification extends NotificationBase {
  kind: "collaboration_update";
  projectTitle: string;
  libraryName: string;
  authorName?: string;
  action: CollaborationAction;
}

// Edits of a shared guide that could not be published and were kept on
// this computer; `message` is the core's text, naming where.
export interface EditsSetAsideNotification extends NotificationBase {
  kind: "edits_set_aside";
  libraryId: string;
  projectId: string;
  projectTitle: string;
  message: string;
  // false: nothing to restore here.
  restorable?: false;
}

export type AppNotification =
  | IdleBackupNotification
  | GuideStaleNotification
  | UpdateAvailableNotification
  | CollaborationNotification
  | EditsSetAsideNotification;

export const NOTIFICATIONS_STORAGE_KEY = "tesmora-app-notifications-v1";
export const MAX_NOTIFICATIONS = 50;
