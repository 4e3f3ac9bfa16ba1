// What the core tells of an archive before anything of it is imported.
export interface ArchiveGuideSummary {
  id: string;
  title: string;
  description?: string | null;
  stepCount: number;
}

export interface ArchiveInspection {
  archiveKind: string;
  formatVersion: number;
  exportedAtUnixSecs: number;
  exporterAppSemver: string;
  projects: ArchiveGuideSummary[];
  presetNames: string[];
}
