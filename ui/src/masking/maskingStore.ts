// Which step's screenshot is being masked, page-wide: the guide editor dims
// everything else while it is set.
import { create } from "zustand";

interface MaskingState {
  activeMaskingId: string | null;
  setActiveMaskingId: (id: string | null) => void;
}

export const maskingStore = create<MaskingState>()((set) => ({
  activeMaskingId: null,
  setActiveMaskingId: (activeMaskingId) => set({ activeMaskingId }),
}));
