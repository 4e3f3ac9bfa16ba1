import { useCallback, useEffect, useRef, useState } from "react";
import { invoke } from "../bridge/bridge";
import { invokeWithRetry } from "../ipc/invokeWithRetry";
import { LAUNCH_AT_LOGIN_SETTING } from "../startup/preferences";

export interface LaunchAtLogin {
  supported: boolean;
  loaded: boolean;
  enabled: boolean;
  busy: boolean;
  // The last switch failed; cleared by the next attempt.
  failed: boolean;
  toggle: () => void;
}

async function loadState(): Promise<{ supported: boolean; enabled: boolean }> {
  const supported = (await invoke("is_launch_at_login_supported")) === true;
  if (!supported) return { supported, enabled: true };
  try {
    const value = await invoke("get_setting", { key: LAUNCH_AT_LOGIN_SETTING });
    return { supported, enabled: value !== "false" };
  } catch (error) {
    console.error("Failed to load launch-at-login setting:", error);
    return { supported, enabled: true };
  }
}

// Whether the program starts with the user's session. The command stores the
// setting and changes the system's entry; this only asks and shows.
export function useLaunchAtLogin(): LaunchAtLogin {
  const [state, setState] = useState({ supported: false, loaded: false, enabled: true });
  const [busy, setBusy] = useState(false);
  const [failed, setFailed] = useState(false);
  // Blocks a second click before the first one's re-render.
  const busyRef = useRef(false);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    loadState()
      .catch((failure: unknown) => {
        console.error("Failed to load launch-at-login setting:", failure);
        return { supported: false, enabled: true };
      })
      .then((loaded) => mounted.current && setState({ ...loaded, loaded: true }));
    return () => {
      mounted.current = false;
    };
  }, []);

  const toggle = useCallback(() => {
    if (busyRef.current || !state.supported) return;
    const target = !state.enabled;
    busyRef.current = true;
    setBusy(true);
    setFailed(false);
    invokeWithRetry(() => invoke("set_launch_at_login_enabled", { enabled: target }))
      .then(
        () => mounted.current && setState((s) => ({ ...s, enabled: target })),
        (failure: unknown) => {
          console.error("Failed to update launch at login:", failure);
          if (mounted.current) setFailed(true);
        },
      )
      .finally(() => {
        busyRef.current = false;
        if (mounted.current) setBusy(false);
      });
  }, [state.supported, state.enabled]);

  return { ...state, busy, failed, toggle };
}
