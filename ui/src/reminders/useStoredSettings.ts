// What the two reminder providers share: settings read once when the provider
// starts, changed at once and put back when the write fails.
import { useEffect, useRef, useState } from "react";
import { readSetting, writeSetting } from "../ipc/settings";

// `parse` turns the stored texts (null for absent) into the values; with
// `undefined` for every key when reading failed, it gives the defaults.
export function useStoredSettings<T>(keys: string[], parse: (stored: (string | null | undefined)[]) => T) {
  const [values, setValues] = useState<T>(() => parse(keys.map(() => undefined)));
  const [hydrated, setHydrated] = useState(false);
  const latest = useRef(values);
  latest.current = values;

  useEffect(() => {
    let current = true;
    Promise.all(keys.map(readSetting)).then(
      (stored) => {
        if (!current) return;
        setValues(parse(stored));
        setHydrated(true);
      },
      () => {
        if (!current) return;
        setValues(parse(keys.map(() => undefined)));
        setHydrated(true);
      },
    );
    return () => {
      current = false;
    };
    // Read once per start of the provider.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // Shows `next` at once, stores `key` = `text`, and puts the previous values
  // back when the write fails (the failure goes on to the caller).
  const change = async (next: T, key: string, text: string) => {
    const previous = latest.current;
    latest.current = next;
    setValues(next);
    try {
      await writeSetting(key, text);
    } catch (error) {
      latest.current = previous;
      setValues(previous);
      throw error;
    }
  };

  return { values, hydrated, change };
}
