import { createContext, useContext, useEffect, useState, type ReactNode } from "react";
import { invoke } from "../bridge/bridge";

interface MachineIdState {
  machineId: string | null;
}

const MachineIdContext = createContext<MachineIdState | null>(null);

// This machine's id, asked once when the main window starts; null until known
// and for the life of the page when the call failed.
export function MachineIdProvider({ children }: { children: ReactNode }) {
  const [machineId, setMachineId] = useState<string | null>(null);
  useEffect(() => {
    invoke("get_machine_id_cmd").then(
      (id) => setMachineId(typeof id === "string" ? id : null),
      (error: unknown) => console.error("Failed to fetch machine id:", error),
    );
  }, []);
  return <MachineIdContext.Provider value={{ machineId }}>{children}</MachineIdContext.Provider>;
}

export function useMachineId(): MachineIdState {
  const state = useContext(MachineIdContext);
  if (!state) throw new Error("useMachineId must be used within MachineIdProvider");
  return state;
}
