// A page that puts the page's real dialog and toast components in a browser,
// for behaviour that only a real browser shows (focus, keys, layout, timers).
import "../../src/theme/styles.css";
import { useState } from "react";
import { createRoot } from "react-dom/client";
import "../../src/i18n/i18n";
import { ConfirmModal } from "../../src/modal/ConfirmModal";
import { ToastProvider, useToast } from "../../src/toasts/ToastProvider";
import { ToastViewport } from "../../src/toasts/ToastViewport";

const record = { confirmed: 0, cancelled: 0, keysBehind: 0 };
(window as unknown as { harness: typeof record }).harness = record;

function Controls() {
  const { showToast } = useToast();
  const [open, setOpen] = useState(false);
  const [count, setCount] = useState(0);
  return (
    <div className="space-y-3 p-6">
      <input aria-label="behind" onKeyDown={() => record.keysBehind++} className="border" />
      <button type="button" onClick={() => { setCount(count + 1); showToast(`Toast ${count + 1}`); }}>
        Show toast
      </button>
      <button type="button" onClick={() => showToast("Stays until closed", "success", 0)}>
        Show lasting toast
      </button>
      <button type="button" onClick={() => setOpen(true)}>
        Delete guide
      </button>
      <div style={{ height: 3000 }} />
      <ConfirmModal
        isOpen={open}
        title="Delete guide?"
        message="The guide and its steps are removed."
        confirmLabel="Delete"
        onConfirm={() => {
          record.confirmed++;
          setOpen(false);
        }}
        onCancel={() => {
          record.cancelled++;
          setOpen(false);
        }}
      />
    </div>
  );
}

createRoot(document.getElementById("root")!).render(
  <ToastProvider>
    <Controls />
    <ToastViewport />
  </ToastProvider>,
);
