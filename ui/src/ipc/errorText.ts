// Turning whatever a failed call threw into a text for the user.
import { CONNECTION_LOST } from "../bridge/bridge";

type Translate = (key: string) => string;

// Only the shell's own marker counts: it is sent only when the call never
// reached the core. Words such as "failed to fetch" in a core error text
// (the manifest fetch says so) mean the command ran and must not be retried.
export function isConnectionLost(value: unknown): boolean {
  if (typeof value === "string") return value.trim() === CONNECTION_LOST;
  if (value instanceof Error) return value.message.trim() === CONNECTION_LOST;
  if (value !== null && typeof value === "object" && "message" in value) {
    const message = (value as { message: unknown }).message;
    return typeof message === "string" && message.trim() === CONNECTION_LOST;
  }
  return false;
}

export function errorText(value: unknown): string {
  if (isConnectionLost(value)) return CONNECTION_LOST;
  if (typeof value === "string") return value;
  if (value instanceof Error) return value.message;
  if (value !== null && typeof value === "object" && "message" in value) {
    const message = (value as { message: unknown }).message;
    if (typeof message === "string") return message;
  }
  return String(value);
}

export function describeError(text: string, t: Translate): string {
  const trimmed = text.trim();
  return trimmed === CONNECTION_LOST ? t("common.appDisconnected") : trimmed;
}
