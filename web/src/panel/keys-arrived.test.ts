import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { KEY_MARKERS, KEY_MARKER_WAIT_MS, keyMarkerWaits } from './keys-arrived';
import type { KeyMarker } from './keys-arrived';

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
});
afterEach(() => {
  vi.useRealTimers();
});

/** A page whose shell refuses the requests numbered (from 1) in `refused`. */
function page(refused: number[] = []) {
  const target = new EventTarget();
  /** The key each request named, in the order asked. */
  const keys: KeyMarker[] = [];
  const waits = keyMarkerWaits({
    request: (key) => {
      keys.push(key);
      return refused.includes(keys.length) ? Promise.reject(new Error('window_key_marker not allowed')) : Promise.resolve(null);
    },
    target,
    setTimeout: (run, ms) => setTimeout(run, ms),
    clearTimeout: (id) => clearTimeout(id as ReturnType<typeof setTimeout>),
  });
  /** A key as the view hands it to the page; answers whether its default action still runs. */
  const key = (key: string, type = 'keydown', held = {}) =>
    target.dispatchEvent(Object.assign(new Event(type, { cancelable: true }), { key, ctrlKey: false, altKey: false, shiftKey: false, ...held }));
  const marker = (name: string, type = 'keydown') => key(name, type, { ctrlKey: true, altKey: true, shiftKey: true });
  /** Starts a wait and tells when it has ended. */
  const wait = () => {
    const state = { ended: false };
    void waits()!.then(() => (state.ended = true));
    return state;
  };
  return { target, keys, key, marker, wait };
}

const settle = () => vi.advanceTimersByTimeAsync(0);

/**
 * Each step: 'wait' starts the next wait, 'marker n' hands over the marker of the key that wait n
 * (1-based) asked for, a key's name hands over that key's marker, a number lets that many ms pass.
 */
type Step = 'wait' | `marker ${number}` | KeyMarker | number;
const waits = (n: number): Step[] => Array<Step>(n).fill('wait');
/** How many waits can each have a key of their own. */
const KEYS = KEY_MARKERS.length;
const upTo = (n: number) => Array.from({ length: n }, (_, i) => i + 1);

async function play(steps: Step[], refused: number[] = []) {
  const p = page(refused);
  const started: Array<{ ended: boolean }> = [];
  for (const step of steps) {
    if (step === 'wait') started.push(p.wait());
    else if (typeof step === 'number') await vi.advanceTimersByTimeAsync(step);
    else if (step.startsWith('marker ')) p.marker(p.keys[Number(step.slice('marker '.length)) - 1]);
    else p.marker(step);
    await settle();
  }
  return { ended: started.flatMap((w, i) => (w.ended ? [i + 1] : [])), keys: p.keys };
}

describe('waiting for the keys typed before a click', () => {
  it('asks the shell for a marker and ends when that marker comes, not with the keys before it', async () => {
    const p = page();
    const w = p.wait();
    expect(p.keys).toEqual(['F13']);
    p.key('r');
    p.key('d', 'keyup');
    // The same key pressed by hand is the user's.
    expect(p.key('F13', 'keydown', { ctrlKey: true, shiftKey: true })).toBe(true);
    // Another marker key is not this wait's.
    p.marker('F14');
    await settle();
    expect(w.ended).toBe(false);
    p.marker('F13');
    await settle();
    expect(w.ended).toBe(true);
  });

  it.each(KEY_MARKERS.map((key) => [key]))(
    'keeps the marker %s from the page: its key events are cancelled and reach no later listener',
    (key) => {
      const p = page();
      p.wait();
      const later = vi.fn();
      p.target.addEventListener('keydown', later);
      p.target.addEventListener('keyup', later);
      expect([p.marker(key), p.marker(key, 'keyup')]).toEqual([false, false]);
      expect(later).not.toHaveBeenCalled();
      expect(p.key('a')).toBe(true);
      expect(later).toHaveBeenCalledTimes(1);
    },
  );

  it.each([
    ['the shell refuses the marker', [1], 0],
    ['the marker never comes', [], KEY_MARKER_WAIT_MS],
  ])('ends anyway when %s, so that no message is held back', async (_name, refused, after) => {
    const p = page(refused);
    const lost = p.wait();
    await vi.advanceTimersByTimeAsync(Math.max(after - 1, 0));
    expect(lost.ended).toBe(after === 0);
    await vi.advanceTimersByTimeAsync(1);
    expect(lost.ended).toBe(true);
  });

  // `ended` is which waits (1-based) have ended after the last step.
  it.each([
    {
      name: 'two waits end on their own markers, whichever comes first',
      steps: ['wait', 'wait', 'marker 2', 'marker 1'] as Step[],
      ended: [1, 2],
    },
    {
      name: 'a wait whose marker has not come yet is not ended by a later wait’s',
      steps: ['wait', 'wait', 'marker 2'] as Step[],
      ended: [2],
    },
    {
      name: 'a lost marker holds back no later wait: each ends as soon as its own marker comes',
      steps: ['wait', KEY_MARKER_WAIT_MS, 'wait', 'marker 2', 'wait', 'marker 3'] as Step[],
      ended: [1, 2, 3],
    },
    {
      name: "a timed-out wait's late marker does not end the next wait",
      steps: ['wait', KEY_MARKER_WAIT_MS, 'wait', 'marker 1'] as Step[],
      ended: [1],
    },
    {
      name: "the next wait ends on its own marker, after the timed-out wait's late one",
      steps: ['wait', KEY_MARKER_WAIT_MS, 'wait', 'marker 1', 'marker 2'] as Step[],
      ended: [1, 2],
    },
    {
      name: 'a refused request owes no marker: the next wait ends on its own',
      refused: [1],
      steps: ['wait', 'wait', 'marker 2'] as Step[],
      ended: [1, 2],
    },
    {
      name: 'a marker with no wait owed ends no later wait',
      steps: [...KEY_MARKERS, 'wait'] as Step[],
      ended: [],
    },
    {
      name: 'every key owed by a wait still waiting: the first marker of the shared key ends the older wait',
      steps: [...waits(KEYS + 1), 'marker 1'] as Step[],
      ended: [1],
    },
    {
      name: 'every key owed by a wait still waiting: the second marker of the shared key ends the newer wait',
      steps: [...waits(KEYS + 1), 'marker 1', `marker ${KEYS + 1}`] as Step[],
      ended: [1, KEYS + 1],
    },
    {
      name: 'every key owed: a marker later than that counts as lost and ends the wait that took its key',
      steps: [...waits(KEYS), KEY_MARKER_WAIT_MS, 'wait', 'marker 1'] as Step[],
      ended: upTo(KEYS + 1),
    },
  ])('matches each marker to the wait that asked for it: $name', async ({ refused, steps, ended }) => {
    expect((await play(steps, refused)).ended).toEqual(ended);
  });

  it.each([
    {
      name: 'a key no wait owes, in turn',
      steps: waits(3),
      keys: ['F13', 'F14', 'F15'],
    },
    {
      name: 'as many waits at once as there are keys, each a key of its own',
      steps: waits(KEYS),
      keys: [...KEY_MARKERS],
    },
    {
      name: 'a key whose marker came is free again, after the keys not yet taken',
      steps: ['wait', 'marker 1', ...waits(KEYS)] as Step[],
      keys: [...KEY_MARKERS, 'F13'],
    },
    {
      name: 'a timed-out wait still owes its key: a key whose marker came is taken first',
      steps: ['wait', 'wait', KEY_MARKER_WAIT_MS, 'marker 2', ...waits(KEYS - 1)] as Step[],
      keys: [...KEY_MARKERS, 'F14'],
    },
    {
      name: 'every key owed: the key of the oldest timed-out wait, then of the next',
      steps: ['wait', 'wait', 'marker 1', 'wait', KEY_MARKER_WAIT_MS, ...waits(KEYS)] as Step[],
      keys: [...KEY_MARKERS, 'F13', 'F14', 'F15'],
    },
    {
      name: 'a refused request’s key is owed by no one',
      refused: [2],
      steps: ['wait', 'wait', KEY_MARKER_WAIT_MS, ...waits(KEYS - 1)] as Step[],
      keys: [...KEY_MARKERS, 'F14'],
    },
    {
      name: 'every key owed by a wait still waiting: the key taken longest ago',
      steps: waits(KEYS + 2),
      keys: [...KEY_MARKERS, 'F13', 'F14'],
    },
  ])('names, for each request, $name', async ({ refused, steps, keys }) => {
    expect((await play(steps, refused)).keys).toEqual(keys);
  });
});
