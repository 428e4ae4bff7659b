// Texts measured as the limits measure them, in UTF-16 code units; no schema library, so a
// view that paints before it loads can use them.
/** `text` cut to its first `max` UTF-16 code units; a cut that would split a surrogate pair drops the whole character. */
export function cutToUnits(text: string, max: number): string {
  if (text.length <= max) return text;
  const cut = text.slice(0, max);
  const last = cut.charCodeAt(cut.length - 1);
  return last >= 0xd800 && last <= 0xdbff ? cut.slice(0, -1) : cut;
}
