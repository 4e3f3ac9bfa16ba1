import { useEffect, useState } from "react";
import { appVersion } from "../bridge/shellOps";

// The running version, asked once; undefined until known or after a failure
// (logged with the caller's prefix).
export function useAppVersion(failurePrefix: string): string | undefined {
  const [version, setVersion] = useState<string>();
  useEffect(() => {
    let live = true;
    appVersion().then(
      (value) => live && setVersion(value),
      (error: unknown) => console.error(failurePrefix, error),
    );
    return () => {
      live = false;
    };
  }, [failurePrefix]);
  return version;
}
