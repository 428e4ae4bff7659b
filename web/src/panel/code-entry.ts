// The pairing code field keeps digits only.

export const PAIRING_CODE_LENGTH = 8;

/**
 * The field's value after a change: the non-digits go first, then the first 8 digits stay,
 * so a code pasted as the code block shows it ("1234 5678") keeps all its digits.
 */
export function filterCodeEntry(text: string): string {
  return text.replace(/[^0-9]/g, '').slice(0, PAIRING_CODE_LENGTH);
}

/** The field's text once `pasted` replaces the selection from `start` to `end`, filtered. */
export function pastedCodeEntry(value: string, start: number, end: number, pasted: string): string {
  return filterCodeEntry(value.slice(0, start) + pasted + value.slice(end));
}

export function codeEntryComplete(entry: string): boolean {
  return entry.length === PAIRING_CODE_LENGTH;
}

/** A code shown as two groups: the first four characters, a space, the rest. */
export function groupedCode(code: string): string {
  return `${code.slice(0, 4)} ${code.slice(4)}`;
}
