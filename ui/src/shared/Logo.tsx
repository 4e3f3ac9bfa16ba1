import logoUrl from "../assets/logo.svg";

// The product logo: 651 × 341, shown at the height the place asks for.
export function Logo({ alt, height }: { alt: string; height: number }) {
  return <img src={logoUrl} alt={alt} height={height} width={Math.round((height * 651) / 341)} style={{ height }} draggable={false} />;
}
