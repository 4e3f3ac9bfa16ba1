import { act, fireEvent, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { ConnectionLost, CoreError, type SimulatedCore } from "../../bridge/testing/simulatedCore";
import { renderInWindow } from "../../testing/renderInWindow";
import { settle, startSimulatedCore } from "../../testing/simulatedCore";
import { SettingsScreen } from "../SettingsScreen";
import { i18n } from "../../i18n/i18n";
import { formatBackupTime } from "./backupPrefs";

async function openBackupTab(core: SimulatedCore = startSimulatedCore()) {
  localStorage.setItem("settings_active_tab", "backup");
  const view = renderInWindow(<SettingsScreen />);
  await settle();
  return { core, view };
}

const button = (name: string | RegExp) => screen.getByRole("button", { name });
const autoSwitch = () => screen.getByRole("switch", { name: "Automatic backup" });
const overlay = () => screen.queryByTestId("export-progress");
const errorLine = () => screen.queryByRole("alert");
const dialog = () => screen.getByRole("dialog", { name: "Import from archive" });

function withFolder(core: SimulatedCore, auto = true) {
  core.settings.set("backup_save_folder_path", "/home/ann/Backups");
  core.settings.set("backup_auto_enabled", auto ? "true" : "false");
}

describe("Backup tab: folder, automatic backup and estimate", () => {
  it("without a folder disables the automatic switch, shows no estimate and polls nothing", async () => {
    const core = startSimulatedCore();
    core.settings.set("backup_save_folder_path", "   ");
    core.settings.set("backup_auto_enabled", "true");
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    await openBackupTab(core);
    expect(autoSwitch()).toBeDisabled();
    expect(autoSwitch()).toHaveAttribute("title", "Choose a backup folder first.");
    expect(screen.queryByTestId("next-auto-backup")).toBeNull();
    expect(screen.getByTestId("last-backup")).toHaveTextContent("No backup recorded yet.");
    act(() => vi.advanceTimersByTime(5000));
    expect(core.callsOf("get_main_window_unfocused_since_unix")).toEqual([]);
  });

  it("shows the chosen folder at once, stores it, and keeps it shown when the write fails", async () => {
    const { core } = await openBackupTab();
    expect(screen.getByTestId("backup-folder")).toHaveTextContent("—");
    core.exports.dialogAnswers.push("/home/ann/Nextcloud/Backups");
    fireEvent.click(button("Choose folder"));
    await settle();
    expect(core.callsOf("plugin:dialog|open")).toEqual([{ options: { multiple: false, directory: true } }]);
    expect(core.settings.get("backup_save_folder_path")).toBe("/home/ann/Nextcloud/Backups");
    expect(screen.getByTestId("backup-folder")).toHaveAttribute("title", "/home/ann/Nextcloud/Backups");
    expect(autoSwitch()).toBeEnabled();

    core.exports.dialogAnswers.push("/mnt/usb");
    core.once("set_setting", () => {
      throw new CoreError("attempt to write a readonly database");
    });
    fireEvent.click(button("Choose folder"));
    await settle();
    expect(screen.getByTestId("backup-folder")).toHaveTextContent("/mnt/usb");
    expect(errorLine()).toHaveTextContent("attempt to write a readonly database");
    // Cancelling changes nothing and clears the line.
    fireEvent.click(button("Choose folder"));
    await settle();
    expect(errorLine()).toBeNull();
    expect(screen.getByTestId("backup-folder")).toHaveTextContent("/mnt/usb");
  });

  it("switches automatic backup, and springs back when the write fails", async () => {
    const core = startSimulatedCore();
    withFolder(core, false);
    await openBackupTab(core);
    fireEvent.click(autoSwitch());
    await settle();
    expect(core.settings.get("backup_auto_enabled")).toBe("true");
    expect(autoSwitch()).toHaveAttribute("aria-checked", "true");
    core.once("set_setting", () => {
      throw new CoreError("disk full");
    });
    fireEvent.click(autoSwitch());
    await settle();
    expect(autoSwitch()).toHaveAttribute("aria-checked", "true");
    expect(errorLine()).toHaveTextContent("disk full");
  });

  it("polls once a second for the focus and shows eligible-now once the estimate has passed", async () => {
    const core = startSimulatedCore();
    withFolder(core);
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "Date"] });
    vi.setSystemTime(new Date("2026-03-02T10:05:00Z"));
    core.settings.set("backup_last_success_unix_secs", String(Date.parse("2026-03-02T10:00:00Z") / 1000));
    await openBackupTab(core);
    const estimate = () => screen.getByTestId("next-auto-backup").textContent;
    expect(estimate()).toBe(
      `Next automatic backup — estimated ${formatBackupTime(Date.parse("2026-03-02T10:18:00Z") / 1000, "en")}\n(if you leave Tesmora running in the background).`,
    );
    core.backup.unfocusedSince = Date.parse("2026-03-02T10:10:00Z") / 1000;
    vi.setSystemTime(new Date("2026-03-02T10:16:00Z"));
    act(() => vi.advanceTimersByTime(1000));
    await settle();
    expect(core.callsOf("get_main_window_unfocused_since_unix")).toHaveLength(1);
    expect(estimate()).toMatch(/^Next automatic backup — eligible now;/);
    // Focus back: at least the background time ahead of now.
    core.backup.unfocusedSince = null;
    act(() => vi.advanceTimersByTime(1000));
    await settle();
    expect(estimate()).toContain(formatBackupTime(Date.parse("2026-03-02T10:19:02Z") / 1000, "en"));
    // Another tab stops the poll.
    fireEvent.click(within(screen.getByRole("navigation")).getByRole("button", { name: "General" }));
    act(() => vi.advanceTimersByTime(5000));
    expect(core.callsOf("get_main_window_unfocused_since_unix")).toHaveLength(2);
  });

  it("moves the last successful backup on an automatic backup", async () => {
    const { core } = await openBackupTab();
    act(() => core.emit("idle_backup_complete", { zip_path: "/b/x.zip", lastSuccessUnixSecs: 1_767_225_600 }));
    expect(screen.getByTestId("last-backup")).toHaveTextContent(formatBackupTime(1_767_225_600, "en"));
  });
});

describe("Backup tab: backup by hand", () => {
  it("saves where the user chose, holds the overlay below 100 % until the core answers, then moves the last success", async () => {
    const core = startSimulatedCore();
    await openBackupTab(core);
    core.exports.dialogAnswers.push("/home/ann/Tesmora_backup.zip");
    const release = core.holdNext("export_tesmora_backup");
    fireEvent.click(button("Export backup"));
    await settle();
    expect(core.callsOf("plugin:dialog|save")).toEqual([
      { options: { title: "Save Tesmora backup", defaultPath: "Tesmora_backup_ann-laptop [machine-1].zip", filters: [{ name: "ZIP archive", extensions: ["zip"] }] } },
    ]);
    expect(within(overlay()!).getByText("Creating backup")).toBeInTheDocument();
    act(() => core.emit("backup_export_progress", 0.98));
    act(() => core.emit("backup_export_progress", 1.5));
    expect(overlay()).toHaveAttribute("data-state", "finishing");
    expect(within(overlay()!).getByText("99%")).toBeInTheDocument();
    for (const name of ["Export backup", "Import backup", "Choose folder", "Export Guide pack…", "Export Preset pack"]) expect(button(name)).toBeDisabled();
    release();
    await settle();
    expect(overlay()).toHaveAttribute("data-state", "complete");
    expect(within(overlay()!).getByText("Back-up complete!")).toBeInTheDocument();
    expect(within(overlay()!).getByText("Your backup file is ready")).toBeInTheDocument();
    expect(core.callsOf("export_tesmora_backup")).toEqual([{ destinationPath: "/home/ann/Tesmora_backup.zip" }]);
    expect(screen.getByTestId("last-backup")).toHaveTextContent(formatBackupTime(core.backup.nowSecs, "en"));
    expect(core.listenerCount("backup_export_progress")).toBe(0);
    fireEvent.click(within(overlay()!).getByRole("button", { name: "Open Folder" }));
    await settle();
    expect(core.callsOf("open_folder")).toEqual([{ path: "/home/ann/Tesmora_backup.zip" }]);
    fireEvent.click(within(overlay()!).getByRole("button", { name: "Close" }));
    expect(overlay()).toBeNull();
    expect(button("Export backup")).toBeEnabled();
  });

  it("opens the backup's save dialog in the backup folder, and the packs' in the folder last saved to", async () => {
    const core = startSimulatedCore();
    core.settings.set("backup_save_folder_path", "/home/ann/Backups/");
    core.guides.addGuide({ title: "One", description: null });
    await openBackupTab(core);
    fireEvent.click(button("Export backup"));
    await settle();
    expect(core.callsOf("plugin:dialog|save").at(-1)).toMatchObject({
      options: { defaultPath: "/home/ann/Backups/Tesmora_backup_ann-laptop [machine-1].zip" },
    });

    core.exports.dialogAnswers.push("/home/ann/Team packs/presets.zip");
    fireEvent.click(button("Export Preset pack"));
    await settle();
    expect(core.callsOf("plugin:dialog|save").at(-1)).toMatchObject({ options: { defaultPath: "Tesmora_preset_pack.zip" } });
    await settle();
    fireEvent.click(within(overlay()!).getByRole("button", { name: "Close" }));
    fireEvent.click(button("Export Preset pack"));
    await settle();
    expect(core.callsOf("plugin:dialog|save").at(-1)).toMatchObject({ options: { defaultPath: "/home/ann/Team packs/Tesmora_preset_pack.zip" } });
  });

  it("does nothing when the save dialog is cancelled", async () => {
    const { core } = await openBackupTab();
    fireEvent.click(button("Export backup"));
    await settle();
    expect(core.callsOf("export_tesmora_backup")).toEqual([]);
    expect(overlay()).toBeNull();
    expect(errorLine()).toBeNull();
  });

  it.each([
    ["the core's refusal", () => new CoreError("A backup operation is already in progress."), "A backup operation is already in progress."],
    ["a lost answer, which is not sent again", () => new ConnectionLost(), "Lost connection to the app backend"],
  ])("removes the overlay and shows %s", async (_name, failure, text) => {
    const { core } = await openBackupTab();
    core.exports.dialogAnswers.push("/home/ann/b.zip");
    core.on("export_tesmora_backup", () => {
      throw failure();
    });
    fireEvent.click(button("Export backup"));
    await settle();
    await new Promise((resolve) => setTimeout(resolve, 500));
    await settle();
    expect(overlay()).toBeNull();
    expect(errorLine()).toHaveTextContent(text);
    expect(core.callsOf("export_tesmora_backup")).toHaveLength(1);
    expect(button("Export backup")).toBeEnabled();
  });
});

describe("Backup tab: import and restore", () => {
  const GUIDE_C = "00000000-0000-4000-8000-00000000000c";
  const GUIDE_A = "00000000-0000-4000-8000-00000000000a";
  const GUIDE_B = "00000000-0000-4000-8000-00000000000b";

  function fullBackup(core: SimulatedCore, path = "/home/ann/full.zip", fields: Record<string, unknown> = {}) {
    core.backup.archives.set(path, {
      archiveKind: "full_backup",
      formatVersion: 1,
      exportedAtUnixSecs: 1_767_225_600,
      exporterAppSemver: "1.0.0",
      projects: [
        { id: GUIDE_A, title: "Alpha", stepCount: 1 },
        { id: GUIDE_B, title: "Beta", description: "Month end", stepCount: 3 },
        { id: GUIDE_C, title: "Gamma", stepCount: 0 },
      ],
      presetNames: ["Default", "Brand", "Brand"],
      ...fields,
    });
    return path;
  }

  async function openArchive(core: SimulatedCore, path: string) {
    core.exports.dialogAnswers.push(path);
    fireEvent.click(button("Import backup"));
    await settle();
  }

  const cards = () => within(dialog()).getAllByRole("button").filter((b) => b.dataset.mode);
  const confirmButton = () => within(dialog()).getAllByRole("button").at(-1)!;

  it.each([
    ["en", "Import backup", "Import from archive", "Exported 1/1/2026, 9:30:00 AM"],
    ["nl", "Back-up importeren", "Importeren uit archief", "Geëxporteerd 1-1-2026, 09:30:00"],
  ])("writes the archive's export time in the page's language %s", async (language, importName, title, shown) => {
    await i18n.changeLanguage(language);
    const { core } = await openBackupTab();
    const path = fullBackup(core, "/home/ann/full.zip", { exportedAtUnixSecs: new Date(2026, 0, 1, 9, 30).getTime() / 1000 });
    core.exports.dialogAnswers.push(path);
    fireEvent.click(button(importName));
    await settle();
    expect(within(screen.getByRole("dialog", { name: title })).getByTestId("archive-summary")).toHaveTextContent(shown);
  });

  it("opens a full backup on Restore everything, and Add selected guides starts unticked and sends the click order", async () => {
    const { core } = await openBackupTab();
    const path = fullBackup(core);
    await openArchive(core, path);
    expect(core.callsOf("plugin:dialog|open")).toEqual([{ options: { filters: [{ name: "ZIP archive", extensions: ["zip"] }], multiple: false, directory: false } }]);
    expect(within(dialog()).getByTestId("archive-path")).toHaveTextContent(path);
    const summary = within(dialog()).getByTestId("archive-summary");
    expect(summary).toHaveTextContent("Full backup");
    expect(summary).toHaveTextContent("Tesmora 1.0.0");
    expect(summary).toHaveTextContent("3 guide(s) · 3 preset(s)");
    expect(cards().map((c) => [c.dataset.mode, c.getAttribute("aria-pressed")])).toEqual([
      ["restore_full", "true"],
      ["add_guides", "false"],
      ["apply_presets", "false"],
    ]);
    expect(dialog()).toHaveTextContent("All guides and settings on this device will be replaced.");
    expect(confirmButton()).toHaveTextContent("Restore & restart app");

    fireEvent.click(cards()[1]);
    expect(confirmButton()).toHaveTextContent("Pick a guide…");
    expect(confirmButton()).toBeDisabled();
    expect(within(dialog()).getAllByRole("checkbox").every((c) => !(c as HTMLInputElement).checked)).toBe(true);
    expect(within(dialog()).getByText("Beta").closest("li")).toHaveAttribute("title", "Beta — 3 steps · Month end");
    for (const title of ["Gamma", "Alpha", "Beta"]) fireEvent.click(within(within(dialog()).getByText(title).closest("li")!).getByRole("checkbox"));
    expect(within(dialog()).getByTestId("pick-guides-label")).toHaveTextContent("Pick guides to import — 3 selected");
    // The presets view and back keep the selection.
    fireEvent.click(cards()[2]);
    expect(within(dialog()).getAllByRole("listitem").map((li) => li.textContent)).toEqual(["Default", "Brand", "Brand"]);
    fireEvent.click(cards()[1]);
    expect(confirmButton()).toHaveTextContent("Add 3 guides");
    const release = core.holdNext("import_tesmora_guides_merge");
    fireEvent.click(confirmButton());
    await settle();
    expect(screen.queryByRole("dialog", { name: "Import from archive" })).toBeNull();
    expect(core.callsOf("import_tesmora_guides_merge")).toEqual([{ sourceZipPath: path, projectIds: [GUIDE_C, GUIDE_A, GUIDE_B] }]);
    expect(within(overlay()!).getByText("Importing guides…")).toBeInTheDocument();
    release();
    await settle();
    expect(within(overlay()!).getByText("Guides imported")).toBeInTheDocument();
    expect(within(overlay()!).getByText("Added to your library")).toBeInTheDocument();
    fireEvent.click(within(overlay()!).getByRole("button", { name: "Close" }));
    expect(overlay()).toBeNull();
    expect(core.guides.guides().map((g) => g.title).sort()).toEqual(["Alpha", "Beta", "Gamma"]);

    // Select all sends the list order.
    await openArchive(core, path);
    fireEvent.click(cards()[1]);
    fireEvent.click(within(dialog()).getByRole("button", { name: "Select all" }));
    fireEvent.click(confirmButton());
    await settle();
    expect(core.callsOf("import_tesmora_guides_merge")[1]).toEqual({ sourceZipPath: path, projectIds: [GUIDE_A, GUIDE_B, GUIDE_C] });
  });

  it.each([
    ["guide_pack", "Guide pack", "Add 3 guides", true],
    ["preset_pack", "Preset pack", "Apply presets", false],
  ] as const)("opens a %s straight in its mode without a choice", async (kind, name, confirm, ticked) => {
    const { core } = await openBackupTab();
    const path = fullBackup(core, "/p.zip", { archiveKind: kind });
    await openArchive(core, path);
    expect(within(dialog()).getByTestId("archive-summary")).toHaveTextContent(name);
    expect(cards()).toEqual([]);
    expect(confirmButton()).toHaveTextContent(confirm);
    expect(within(dialog()).queryAllByRole("checkbox").every((c) => (c as HTMLInputElement).checked)).toBe(true);
    expect(within(dialog()).queryAllByRole("checkbox").length > 0).toBe(ticked);
  });

  it("lists an archive's guides and the pack picker's by their plain titles", async () => {
    const { core } = await openBackupTab();
    core.guides.addGuide({ title: "Q3/Q4 [report](https://example.com)", description: null });
    const path = fullBackup(core, "/home/ann/links.zip", {
      projects: [{ id: GUIDE_A, title: "See [the wiki](https://wiki.example.com) first", stepCount: 1 }],
    });
    await openArchive(core, path);
    fireEvent.click(cards()[1]);
    const item = within(dialog()).getByText("See the wiki first").closest("li")!;
    expect(item).toHaveAttribute("title", "See the wiki first — 1 step");
    expect(dialog()).not.toHaveTextContent("](");
    fireEvent.click(within(dialog()).getByRole("button", { name: "Close" }));
    await settle();

    fireEvent.click(button("Export Guide pack…"));
    await settle();
    const picker = screen.getByRole("dialog", { name: "Export Guide pack" });
    expect(within(picker).getByText("Q3/Q4 report")).toBeInTheDocument();
    expect(picker).not.toHaveTextContent("](");
  });

  it("dims the modes an archive cannot serve", async () => {
    const { core } = await openBackupTab();
    const path = fullBackup(core, "/empty.zip", { projects: [], presetNames: [] });
    await openArchive(core, path);
    expect(cards()[1]).toHaveAttribute("title", "This archive contains no guides.");
    expect(cards()[2]).toHaveAttribute("title", "This archive contains no presets.");
    fireEvent.click(cards()[1]);
    expect(cards()[0]).toHaveAttribute("aria-pressed", "true");
  });

  it("shows the core's text for an unreadable archive, with nothing to confirm", async () => {
    const { core } = await openBackupTab();
    await openArchive(core, "/home/ann/notes.txt.zip");
    expect(within(dialog()).getByRole("alert")).toHaveTextContent("Archive file does not exist or is unreadable.");
    expect(confirmButton()).toHaveTextContent("Confirm");
    expect(confirmButton()).toBeDisabled();
    fireEvent.keyDown(within(dialog()).getByRole("button", { name: "Cancel" }), { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("shows only the second archive when the first is closed while still being read", async () => {
    const { core } = await openBackupTab();
    fullBackup(core, "/first.zip");
    fullBackup(core, "/second.zip", { archiveKind: "preset_pack", projects: [] });
    const release = core.holdNext("inspect_backup_archive");
    await openArchive(core, "/first.zip");
    expect(dialog()).toHaveTextContent("Reading archive…");
    fireEvent.click(within(dialog()).getByRole("button", { name: "Cancel" }));
    await openArchive(core, "/second.zip");
    release();
    await settle();
    expect(within(dialog()).getByTestId("archive-summary")).toHaveTextContent("Preset pack");
    expect(within(dialog()).getByTestId("archive-path")).toHaveTextContent("/second.zip");
  });

  it("restores once, completes only after the core answered and then keeps everything locked", async () => {
    const { core } = await openBackupTab();
    const path = fullBackup(core);
    await openArchive(core, path);
    const release = core.holdNext("import_tesmora_backup");
    fireEvent.click(confirmButton());
    await settle();
    expect(within(overlay()!).getByText("Restoring from backup…")).toBeInTheDocument();
    act(() => core.emit("backup_import_progress", 0.98));
    expect(overlay()).toHaveAttribute("data-state", "running");
    release();
    await settle();
    expect(within(overlay()!).getByText("Restore complete")).toBeInTheDocument();
    expect(within(overlay()!).getByText("Restarting Tesmora…")).toBeInTheDocument();
    expect(overlay()).toHaveTextContent("Please wait — the window closes and the app opens again automatically.");
    expect(within(overlay()!).queryAllByRole("button")).toEqual([]);
    fireEvent.keyDown(overlay()!, { key: "Escape" });
    expect(overlay()).not.toBeNull();
    expect(core.callsOf("import_tesmora_backup")).toEqual([{ sourceZipPath: path }]);
    expect(core.backup.restarts).toBe(1);
  });

  it("a failed restore removes the overlay and leaves the tab usable", async () => {
    const { core } = await openBackupTab();
    const path = fullBackup(core);
    await openArchive(core, path);
    core.on("import_tesmora_backup", () => {
      throw new ConnectionLost();
    });
    fireEvent.click(confirmButton());
    await settle();
    await new Promise((resolve) => setTimeout(resolve, 500));
    await settle();
    expect(overlay()).toBeNull();
    expect(errorLine()).toHaveTextContent("Lost connection to the app backend");
    expect(core.callsOf("import_tesmora_backup")).toHaveLength(1);
    expect(button("Import backup")).toBeEnabled();
  });

  it("applies presets and reloads the export presets", async () => {
    const { core } = await openBackupTab();
    const path = fullBackup(core, "/presets.zip", { archiveKind: "preset_pack", projects: [] });
    await openArchive(core, path);
    const bundles = core.callsOf("get_export_presets_bundle").length;
    fireEvent.click(confirmButton());
    await settle();
    expect(within(overlay()!).getByText("Presets applied")).toBeInTheDocument();
    expect(within(overlay()!).getByText("Branding and templates updated")).toBeInTheDocument();
    expect(core.callsOf("import_tesmora_presets_merge")).toEqual([{ sourceZipPath: path }]);
    expect(core.callsOf("get_export_presets_bundle")).toHaveLength(bundles + 1);
  });
});

describe("Backup tab: sharing packs", () => {
  it("lists the local guides with their step counts and suggests a name by the count", async () => {
    const core = startSimulatedCore();
    const guides = ["One", "Two", "Three", "Four", "Five"].map((title, i) => core.guides.addGuide({ title, description: i === 1 ? "Month end" : null }));
    core.guides.addStep(guides[1].id);
    await openBackupTab(core);
    fireEvent.click(button("Export Guide pack…"));
    await settle();
    const picker = screen.getByRole("dialog", { name: "Export Guide pack" });
    expect(picker).toHaveTextContent("Heads-up: screenshots in your guides may contain sensitive information.");
    expect(within(picker).getByText("Two").nextSibling).toHaveTextContent("1 step · Month end");
    expect(within(picker).getByText("One").nextSibling).toHaveTextContent("0 steps");
    const confirm = within(picker).getAllByRole("button").at(-1)!;
    expect(confirm).toHaveTextContent("Pick a guide…");
    expect(confirm).toBeDisabled();
    fireEvent.click(within(within(picker).getByText("Three").closest("li")!).getByRole("checkbox"));
    expect(within(picker).getByTestId("picked-count")).toHaveTextContent("1 guide selected");
    expect(confirm).toHaveTextContent("Export 1 guide…");
    fireEvent.click(confirm);
    await settle();
    expect(core.callsOf("plugin:dialog|save").at(-1)).toEqual({
      options: { title: "Save Guide pack", defaultPath: "Tesmora_guide_pack_1_guide.zip", filters: [{ name: "ZIP archive", extensions: ["zip"] }] },
    });
    expect(core.callsOf("export_tesmora_guide_pack")).toEqual([]);

    fireEvent.click(button("Export Guide pack…"));
    await settle();
    const again = screen.getByRole("dialog", { name: "Export Guide pack" });
    expect(within(again).getByTestId("picked-count")).toHaveTextContent("0 guides selected");
    fireEvent.click(within(again).getByRole("button", { name: "Select all" }));
    const listed = within(again).getAllByRole("listitem").map((li) => guides.find((g) => li.textContent!.startsWith(g.title))!.id);
    core.exports.dialogAnswers.push("/home/ann/pack.zip");
    const release = core.holdNext("export_tesmora_guide_pack");
    fireEvent.click(within(again).getAllByRole("button").at(-1)!);
    await settle();
    expect(core.callsOf("plugin:dialog|save").at(-1)).toMatchObject({ options: { defaultPath: "Tesmora_guide_pack_5_guides.zip" } });
    expect(within(overlay()!).getByText("0%")).toBeInTheDocument();
    release();
    await settle();
    expect(within(overlay()!).getByText("Back-up complete!")).toBeInTheDocument();
    expect(within(overlay()!).getByRole("button", { name: "Open Folder" })).toBeInTheDocument();
    expect(core.callsOf("export_tesmora_guide_pack")).toEqual([{ destinationPath: "/home/ann/pack.zip", projectIds: listed }]);
  });

  it("shows a failed guide list in the picker, and a failed preset pack in the error line", async () => {
    const core = startSimulatedCore();
    core.on("get_projects", () => {
      throw new CoreError("database disk image is malformed");
    });
    await openBackupTab(core);
    fireEvent.click(button("Export Guide pack…"));
    await settle();
    const picker = screen.getByRole("dialog", { name: "Export Guide pack" });
    expect(within(picker).getByRole("alert")).toHaveTextContent("database disk image is malformed");
    fireEvent.click(within(picker).getByRole("button", { name: "Cancel" }));

    core.exports.dialogAnswers.push("/home/ann/presets.zip");
    core.on("export_tesmora_preset_pack", () => {
      throw new CoreError("Failed to create ZIP file at /home/ann/presets.zip after multiple attempts: Permission denied");
    });
    fireEvent.click(button("Export Preset pack"));
    await settle();
    expect(core.callsOf("plugin:dialog|save").at(-1)).toMatchObject({ options: { title: "Save Preset pack", defaultPath: "Tesmora_preset_pack.zip" } });
    expect(overlay()).toBeNull();
    expect(errorLine()).toHaveTextContent("Failed to create ZIP file at /home/ann/presets.zip after multiple attempts: Permission denied");
  });
});
