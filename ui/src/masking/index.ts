export { maskingStore } from "./maskingStore";
export { MaskingDimLayer, MASKED_CARD_Z_INDEX, MASKING_LAYER_Z_INDEX } from "./MaskingDimLayer";
