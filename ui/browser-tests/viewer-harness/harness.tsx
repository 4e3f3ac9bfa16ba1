// The page's real screenshot viewer in step cards of one guide, as the guide
// editor lays them out: a scrolling column, the masking layer, the toasts.
// The guide's steps and files come from the simulated core of the test.
import "../../src/theme/styles.css";
import { useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import { invoke } from "../../src/bridge/bridge";
import "../../src/i18n/i18n";
import { MaskingDimLayer } from "../../src/masking";
import { ToastProvider } from "../../src/toasts/ToastProvider";
import { ToastViewport } from "../../src/toasts/ToastViewport";
import { StepCardStandIn } from "../../src/viewer/testing/StepCardStandIn";
import type { ViewerStep } from "../../src/viewer";

const params = new URLSearchParams(location.search);
const guide = params.get("guide") ?? "";
const cardWidth = Number(params.get("width") ?? "1014");
// Local files come from the test's file server in place of the asset scheme.
const filesOrigin = params.get("files") ?? "";
window.__TESMORA__!.convertFileSrc = (path: string) => `${filesOrigin}/${encodeURIComponent(path)}`;

function Guide() {
  const [root, setRoot] = useState<string | null>(null);
  const [steps, setSteps] = useState<ViewerStep[]>([]);
  useEffect(() => {
    void (async () => {
      setRoot(await invoke("get_storage_path_for_id", { libraryId: "local" }));
      setSteps(await invoke("get_steps", { projectId: guide, libraryId: "local" }));
    })();
  }, []);
  if (root === null) return null;
  return (
    <div data-testid="step-column" style={{ height: 640, overflowY: "auto", padding: 16 }}>
      {steps.map((step) => (
        <div key={step.id} style={{ width: cardWidth, marginBottom: 24 }}>
          <StepCardStandIn step={step} storageRoot={root} />
        </div>
      ))}
      <div style={{ height: 400 }} />
    </div>
  );
}

createRoot(document.getElementById("root")!).render(
  <ToastProvider>
    <Guide />
    <MaskingDimLayer />
    <ToastViewport />
  </ToastProvider>,
);
