// The pairing code field keeps digits only.

export const PAIRING_CODE_LENGTH = 8;

/**
 * The field's value after a change: its length limit applies to what was typed or pasted,
 * before the non-digits go.
 */
export function filterCodeEntry(text: string): string {
  return text.slice(0, PAIRING_CODE_LENGTH).replace(/[^0-9]/g, '');
}

export function codeEntryComplete(entry: string): boolean {
  return entry.length === PAIRING_CODE_LENGTH;
}

/** A code shown as two groups: the first four characters, a space, the rest. */
export function groupedCode(code: string): string {
  return `${code.slice(0, 4)} ${code.slice(4)}`;
}
