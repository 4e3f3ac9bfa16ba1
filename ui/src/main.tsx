// Start-up: reconcile the stored theme and language with the settings table,
// then load the translations and the application side by side and mount it.
import "./theme/styles.css";
import "./theme/fonts";

async function start(): Promise<void> {
  const root = document.getElementById("root");
  if (!root) return;
  const { syncStoredPreferences } = await import("./startup/syncStoredPreferences");
  await syncStoredPreferences();
  const [, { mountApp }] = await Promise.all([import("./i18n/i18n"), import("./app/mountApp")]);
  mountApp(root);
}

void start();
