import { CONNECTION_LOST } from "../bridge/bridge";
import { errorText } from "./errorText";

const ATTEMPTS = 8;
const PAUSE_MS = 400;

// Calls again only while the core cannot be reached; every other failure, and
// the last lost connection, goes to the caller as it came.
export async function invokeWithRetry<T>(call: () => Promise<T>): Promise<T> {
  for (let attempt = 1; ; attempt++) {
    try {
      return await call();
    } catch (error) {
      if (attempt >= ATTEMPTS || errorText(error).trim() !== CONNECTION_LOST) throw error;
      await new Promise((resolve) => setTimeout(resolve, PAUSE_MS));
    }
  }
}

// For commands that change data and run long (backups, restores, pack
// exports, merges): sent once. The shell cannot always tell whether a call
// whose answer was lost reached the core, so calling again could run the job
// twice; a lost connection ends the job with its error instead.
export function invokeOnce<T>(call: () => Promise<T>): Promise<T> {
  return call();
}
