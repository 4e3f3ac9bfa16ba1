// The editor builds its screenshot URLs with the viewer's rule.
export { imageUrlGetter, type GetImageUrl } from "../viewer";
