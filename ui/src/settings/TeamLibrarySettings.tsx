import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { invoke } from "../bridge/bridge";
import { pickFolderDialog } from "../bridge/shellOps";
import { useShallow } from "zustand/react/shallow";
import { useCollaborationSelect, type TeamLibrary } from "../collaboration/CollaborationProvider";
import { FolderIcon, GuidesIcon, InfoIcon, TrashIcon } from "../icons/icons";
import { ConfirmModal } from "../modal/ConfirmModal";
import { DialogCloseButton } from "../modal/DialogCloseButton";
import { ModalLayer } from "../modal/ModalLayer";

const fieldClass =
  "w-full rounded-lg border border-neutral-200 bg-white px-3 py-2 text-sm dark:border-neutral-700 dark:bg-neutral-900";

function AddLibraryDialog({ onClose, name, setName, path, setPath }: {
  onClose: () => void;
  name: string;
  setName: (name: string) => void;
  path: string;
  setPath: (path: string) => void;
}) {
  const { t } = useTranslation();
  const refresh = useCollaborationSelect((s) => s.refresh);
  const nameField = useRef<HTMLInputElement>(null);
  const pickFolder = async () => {
    try {
      const chosen = await pickFolderDialog({ title: t("settings.collaboration.addLibraryPathPlaceholder") });
      if (chosen !== null) setPath(chosen);
    } catch (error) {
      console.error("Failed to pick folder:", error);
    }
  };
  const confirm = async () => {
    try {
      await invoke("add_collaboration_library", { name, path });
    } catch (error) {
      console.error("Failed to add library:", error);
      return;
    }
    setName("");
    setPath("");
    onClose();
    void refresh();
  };
  return (
    <ModalLayer onBackdropClick={onClose} onEscape={onClose} initialFocusRef={nameField} ariaLabelledby="add-library-title" panelClassName="w-full max-w-lg">
      <div className="relative rounded-2xl bg-white p-6 text-neutral-900 shadow-xl dark:bg-neutral-900 dark:text-neutral-100">
        <DialogCloseButton onClick={onClose} />
        <h2 id="add-library-title" className="text-lg font-semibold">
          {t("settings.collaboration.addLibraryTitle")}
        </h2>
        <label className="mt-4 block text-sm font-medium" htmlFor="team-library-name">
          {t("settings.collaboration.libraryName")}
        </label>
        <input
          ref={nameField}
          id="team-library-name"
          className={`mt-1 ${fieldClass}`}
          value={name}
          placeholder={t("settings.collaboration.addLibraryNamePlaceholder")}
          onChange={(event) => setName(event.target.value)}
        />
        <label className="mt-4 block text-sm font-medium" htmlFor="team-library-path">
          {t("settings.collaboration.libraryPath")}
        </label>
        <div className="mt-1 flex gap-2">
          <input id="team-library-path" readOnly className={fieldClass} value={path} placeholder={t("settings.collaboration.addLibraryPathPlaceholder")} />
          <button
            type="button"
            aria-label={t("settings.collaboration.addLibraryPathPlaceholder")}
            onClick={() => void pickFolder()}
            className="rounded-lg border border-neutral-200 px-3 hover:bg-neutral-100 dark:border-neutral-700 dark:hover:bg-neutral-800"
          >
            <FolderIcon width={18} height={18} />
          </button>
        </div>
        <div className="mt-6 flex justify-end gap-3">
          <button type="button" onClick={onClose} className="rounded-lg px-4 py-2 text-sm font-medium hover:bg-neutral-100 dark:hover:bg-neutral-800">
            {t("common.cancel")}
          </button>
          <button
            type="button"
            disabled={name === "" || path === ""}
            onClick={() => void confirm()}
            className="rounded-lg bg-accent-600 px-4 py-2 text-sm font-medium text-white hover:bg-accent-500 disabled:cursor-not-allowed disabled:opacity-50"
          >
            {t("common.confirm")}
          </button>
        </div>
      </div>
    </ModalLayer>
  );
}

// Settings → Shared Guides: the team libraries (shared folders) this machine
// is connected to, and the name teammates see.
export function TeamLibrarySettings() {
  const { t } = useTranslation();
  const { libraries, displayName, initialDisplayName, setDisplayName, refresh } = useCollaborationSelect(
    useShallow((s) => ({ libraries: s.libraries, displayName: s.displayName, initialDisplayName: s.initialDisplayName, setDisplayName: s.setDisplayName, refresh: s.refresh })),
  );
  const [nameCopy, setNameCopy] = useState(displayName);
  const [adding, setAdding] = useState(false);
  const [newName, setNewName] = useState("");
  const [newPath, setNewPath] = useState("");
  const [removing, setRemoving] = useState<TeamLibrary | null>(null);
  // The name the core last stored: leaving the field unchanged sends nothing,
  // since every rename also renames this machine's authorship in the guides.
  const stored = useRef(displayName);

  useEffect(() => {
    setNameCopy(displayName);
    stored.current = displayName;
  }, [displayName]);

  const saveName = () => {
    if (nameCopy === stored.current) return;
    stored.current = nameCopy;
    setDisplayName(nameCopy).catch(() => {
      stored.current = displayName;
    });
  };

  const remove = async () => {
    if (!removing) return;
    try {
      await invoke("remove_collaboration_library", { id: removing.id });
    } catch (error) {
      console.error("Failed to remove library:", error);
      return;
    }
    setRemoving(null);
    void refresh();
  };

  return (
    <div className="space-y-6">
      <div role="note" className="flex gap-3 rounded-xl bg-accent-50 p-4 text-sm dark:bg-accent-950">
        <InfoIcon width={18} height={18} className="mt-0.5 shrink-0 text-accent-600" />
        <div>
          <p className="font-semibold">{t("settings.collaboration.sharedGuidesPolicyTitle")}</p>
          <p className="mt-1 text-neutral-600 dark:text-neutral-300">{t("settings.collaboration.sharedGuidesPolicyBody")}</p>
        </div>
      </div>
      <button type="button" onClick={() => setAdding(true)} className="rounded-lg bg-accent-600 px-4 py-2 text-sm font-medium text-white hover:bg-accent-500">
        {t("settings.collaboration.addLibrary")}
      </button>
      <div>
        <label htmlFor="team-display-name" className="block text-sm font-medium">
          {t("settings.collaboration.displayName")}
        </label>
        <input
          id="team-display-name"
          className={`mt-1 max-w-md ${fieldClass}`}
          value={nameCopy}
          placeholder={initialDisplayName}
          onChange={(event) => setNameCopy(event.target.value)}
          onBlur={saveName}
        />
        <p className="mt-1 text-sm text-neutral-500 dark:text-neutral-400">{t("settings.collaboration.displayNameHint")}</p>
      </div>
      {libraries.length === 0 ? (
        <div className="flex flex-col items-center gap-2 rounded-xl border border-dashed border-neutral-200 p-8 text-sm text-neutral-500 dark:border-neutral-700">
          <GuidesIcon width={24} height={24} />
          {t("settings.collaboration.noLibraries")}
        </div>
      ) : (
        <ul className="space-y-2">
          {libraries.map((library) => (
            <li key={library.id} data-testid="team-library-card" className="flex items-center gap-3 rounded-xl border border-neutral-100 p-4 dark:border-neutral-800">
              <FolderIcon width={20} height={20} className="shrink-0 text-accent-600" />
              <div className="min-w-0 flex-1">
                <p className="font-medium">{library.name}</p>
                <p title={library.path} className="truncate text-sm text-neutral-500 dark:text-neutral-400">
                  {library.path}
                </p>
              </div>
              <button
                type="button"
                title={t("settings.collaboration.removeLibrary")}
                aria-label={t("settings.collaboration.removeLibrary")}
                onClick={() => setRemoving(library)}
                className="rounded-lg p-2 text-neutral-500 hover:bg-neutral-100 hover:text-danger dark:hover:bg-neutral-800"
              >
                <TrashIcon width={18} height={18} />
              </button>
            </li>
          ))}
        </ul>
      )}
      {adding && <AddLibraryDialog onClose={() => setAdding(false)} name={newName} setName={setNewName} path={newPath} setPath={setNewPath} />}
      <ConfirmModal
        isOpen={removing !== null}
        title={t("settings.collaboration.removeConfirmTitle")}
        message={t("settings.collaboration.removeConfirmMessage", { name: removing?.name ?? "" })}
        confirmLabel={t("common.delete")}
        cancelLabel={t("common.cancel")}
        onConfirm={() => void remove()}
        onCancel={() => setRemoving(null)}
      />
    </div>
  );
}
