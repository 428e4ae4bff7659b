import { describe, expect, it } from 'vitest';
import { AUTO_UPDATE_KEY, readAutoSwitch, writeAutoSwitch } from './storage';
import { memoryStorage } from './platform.fixture';

describe('the automatic-update switch in local storage', () => {
  it.each([
    [undefined, true],
    ['on', true],
    ['off', false],
    ['OFF', true],
    ['false', true],
    ['', true],
  ])('stored %s reads as %s', (stored, on) => {
    const { storage } = memoryStorage(stored === undefined ? {} : { [AUTO_UPDATE_KEY]: stored });
    expect(readAutoSwitch(() => storage)).toBe(on);
  });

  it('writes "on" and "off" under its key', () => {
    const { storage, items } = memoryStorage();
    writeAutoSwitch(false, () => storage);
    expect(items.get(AUTO_UPDATE_KEY)).toBe('off');
    writeAutoSwitch(true, () => storage);
    expect(items.get(AUTO_UPDATE_KEY)).toBe('on');
  });

  it('counts a failing read as no value and ignores a failing write', () => {
    const { storage } = memoryStorage({ [AUTO_UPDATE_KEY]: 'off' }, true);
    expect(readAutoSwitch(() => storage)).toBe(true);
    expect(() => writeAutoSwitch(false, () => storage)).not.toThrow();
    const throwing = () => {
      throw new Error('no storage here');
    };
    expect(readAutoSwitch(throwing)).toBe(true);
    expect(() => writeAutoSwitch(true, throwing)).not.toThrow();
    expect(readAutoSwitch(() => null)).toBe(true);
  });

  it('uses the page storage by default', () => {
    window.localStorage.setItem(AUTO_UPDATE_KEY, 'off');
    expect(readAutoSwitch()).toBe(false);
    writeAutoSwitch(true);
    expect(window.localStorage.getItem(AUTO_UPDATE_KEY)).toBe('on');
    window.localStorage.removeItem(AUTO_UPDATE_KEY);
  });
});
