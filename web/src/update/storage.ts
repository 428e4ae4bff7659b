// The automatic-update switch in the web view's local storage. Every access is guarded: a failing
// read counts as no value and a failing write is ignored.

export const AUTO_UPDATE_KEY = 'pet-auto-update';

export type StorageSource = () => Pick<Storage, 'getItem' | 'setItem'> | null | undefined;

export const pageStorage: StorageSource = () => (typeof window === 'undefined' ? null : window.localStorage);

/** On unless the stored value is "off". */
export function readAutoSwitch(source: StorageSource = pageStorage): boolean {
  let stored: string | null = null;
  try {
    stored = source()?.getItem(AUTO_UPDATE_KEY) ?? null;
  } catch {
    stored = null;
  }
  return stored !== 'off';
}

export function writeAutoSwitch(on: boolean, source: StorageSource = pageStorage): void {
  try {
    source()?.setItem(AUTO_UPDATE_KEY, on ? 'on' : 'off');
  } catch {
    // storage full or refused: the switch still works for this run
  }
}
