// The editing of one text of the guide (its title or description, a step's
// instruction or description): the field's typed text lives here, so a key
// draws this field again and nothing else; Enter (Ctrl+Enter in a text
// area) or leaving the field stores it, Escape drops it. Keys typed into the
// field that reach the page only after it lost the focus still go into this
// text (lateKeys.ts), and what is being typed is kept through a restart of
// the page (editorSession.ts).
import { useCallback, useEffect, useRef, useState, type ChangeEvent, type KeyboardEvent } from "react";
import { clearFieldDraft, restoredFieldDraft, writeFieldDraft } from "../shared/editorSession";
import { leaveTypedField, registerTypedField, typedFieldProps } from "./lateKeys";
import { registerTypedTextSave } from "./typedTextSaves";
import { applyKey, type KeyPress, type TypedText } from "./typedKey";

export interface FieldOptions {
  // Names the field for the page's whole life ("title:<guide id>").
  fieldKey: string;
  // The stored text the field opens with.
  stored: string;
  multiline: boolean;
  maxLength: number;
  // Stores the typed text; true when the field may close (nothing needed
  // storing, or it was stored), false to keep it open (a failure).
  save: (typed: string) => Promise<boolean>;
}

export interface FieldEditing {
  editing: boolean;
  start: () => void;
  // Escape: closes the field and drops the typed text.
  cancel: () => void;
  // For the input element or text area while editing.
  inputProps: {
    value: string;
    maxLength: number;
    onChange: (event: ChangeEvent<HTMLInputElement | HTMLTextAreaElement>) => void;
    onKeyDown: (event: KeyboardEvent<HTMLInputElement | HTMLTextAreaElement>) => void;
    onBlur: () => void;
    onSelect: (event: { currentTarget: HTMLInputElement | HTMLTextAreaElement }) => void;
    // Takes the focus with the field's selection as it appears.
    ref: (element: HTMLInputElement | HTMLTextAreaElement | null) => void;
  } & ReturnType<typeof typedFieldProps>;
}

// Late keys come in a burst; they are stored together once it ends.
const LATE_SAVE_DELAY_MS = 150;

function selectionOf(element: HTMLInputElement | HTMLTextAreaElement, text: string): TypedText {
  return { text, start: element.selectionStart ?? text.length, end: element.selectionEnd ?? text.length };
}

export function useFieldEditing(options: FieldOptions): FieldEditing {
  const latest = useRef(options);
  latest.current = options;
  const { fieldKey, maxLength, multiline } = options;
  const [value, setValue] = useState<TypedText | null>(() => restoredFieldDraft(fieldKey));
  // The same, readable from callbacks that outlive a render.
  const current = useRef<TypedText | null>(value);
  // What the field held when it last closed, for keys that arrive later.
  const closedWith = useRef<TypedText | null>(null);
  const late = useRef<TypedText | null>(null);
  // The stored text when the field last opened: what Escape goes back to.
  const openedWith = useRef(options.stored);
  const lateTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const saving = useRef<Promise<void> | null>(null);

  const show = useCallback(
    (next: TypedText | null) => {
      current.current = next;
      setValue(next);
      if (next === null) clearFieldDraft(fieldKey);
      else writeFieldDraft(fieldKey, next);
    },
    [fieldKey],
  );

  // Stores what the field holds until the text stays the same through a
  // save (keys may arrive while one runs); closes it once stored.
  const commit = useCallback(() => {
    if (saving.current || current.current === null) return;
    const run = async () => {
      for (;;) {
        const sent = current.current;
        if (sent === null) return;
        if (!(await latest.current.save(sent.text))) return;
        if (current.current?.text === sent.text) {
          closedWith.current = sent;
          show(null);
          return;
        }
      }
    };
    saving.current = run().finally(() => {
      saving.current = null;
    });
  }, [show]);

  // Keys that came after the field had closed: applied to its last text and
  // stored once the burst ends (or at once for Enter).
  const flushLate = useCallback(async () => {
    if (lateTimer.current !== null) clearTimeout(lateTimer.current);
    lateTimer.current = null;
    if (saving.current) await saving.current;
    const text = late.current;
    late.current = null;
    if (text === null) return;
    closedWith.current = text;
    await latest.current.save(text.text);
  }, []);

  const onLateKey = useCallback(
    (press: KeyPress) => {
      const open = current.current;
      const base = open ?? late.current ?? closedWith.current;
      if (base === null) return;
      const effect = applyKey(base, press, multiline, maxLength);
      if (open !== null) {
        // Still open (its save runs, or failed): the text shows the key. A
        // save that runs stores what the field holds once it has answered.
        if (effect.kind === "text") show(effect.value);
        else if (effect.kind === "commit") commit();
        else if (effect.kind === "cancel") {
          if (saving.current) show({ text: openedWith.current, start: 0, end: 0 });
          else show(null);
        }
        return;
      }
      if (effect.kind === "none") return;
      if (effect.kind === "cancel") {
        late.current = { text: openedWith.current, start: 0, end: 0 };
        void flushLate();
        return;
      }
      if (effect.kind === "text") late.current = effect.value;
      if (effect.kind === "commit") void flushLate();
      else {
        if (lateTimer.current !== null) clearTimeout(lateTimer.current);
        lateTimer.current = setTimeout(() => void flushLate(), LATE_SAVE_DELAY_MS);
      }
    },
    [commit, flushLate, maxLength, multiline, show],
  );

  useEffect(() => registerTypedField(fieldKey, onLateKey), [fieldKey, onLateKey]);

  // Nothing typed is lost when the editor goes, the window closes or the
  // program ends: what the open field holds is stored (the field left as it
  // is), and late keys waiting for their burst to end are stored at once.
  const storeTyped = useCallback(async () => {
    if (saving.current) await saving.current;
    const open = current.current;
    if (open !== null && open.text !== latest.current.stored) await latest.current.save(open.text);
    await flushLate();
  }, [flushLate]);
  useEffect(() => registerTypedTextSave(storeTyped), [storeTyped]);
  useEffect(() => () => void storeTyped(), [storeTyped]);

  // A one-line field opens with its text selected, a text area with the
  // caret at the end.
  const start = useCallback(() => {
    const stored = latest.current.stored;
    openedWith.current = stored;
    show({ text: stored, start: multiline ? stored.length : 0, end: stored.length });
  }, [multiline, show]);

  const cancel = useCallback(() => {
    leaveTypedField(fieldKey);
    show(null);
  }, [fieldKey, show]);

  const focusOnAppear = useCallback((element: HTMLInputElement | HTMLTextAreaElement | null) => {
    const open = current.current;
    if (element === null || open === null || document.activeElement === element) return;
    element.focus();
    element.setSelectionRange(open.start, open.end);
  }, []);

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement | HTMLTextAreaElement>) => {
    if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      cancel();
    } else if (event.key === "Enter" && (!multiline || event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      leaveTypedField(fieldKey);
      current.current = selectionOf(event.currentTarget, event.currentTarget.value);
      commit();
    }
  };

  return {
    editing: value !== null,
    start,
    cancel,
    inputProps: {
      value: value?.text ?? "",
      maxLength,
      onChange: (event) => show(selectionOf(event.target, event.target.value)),
      onKeyDown,
      onBlur: commit,
      onSelect: (event) => {
        const open = current.current;
        if (open !== null) current.current = selectionOf(event.currentTarget, open.text);
      },
      ref: focusOnAppear,
      ...typedFieldProps(fieldKey),
    },
  };
}
