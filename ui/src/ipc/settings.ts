// The settings table as the page reads and writes it: through the retry
// wrapper (both are safe to send again).
import { invoke } from "../bridge/bridge";
import { invokeWithRetry } from "./invokeWithRetry";

export function readSetting(key: string): Promise<string | null> {
  return invokeWithRetry(() => invoke("get_setting", { key }));
}

export function writeSetting(key: string, value: string): Promise<unknown> {
  return invokeWithRetry(() => invoke("set_setting", { key, value }));
}
