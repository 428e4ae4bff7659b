import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { KEY_MARKER, KEY_MARKER_WAIT_MS, keyMarkerWaits } from './keys-arrived';

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
});
afterEach(() => {
  vi.useRealTimers();
});

function page(request: () => Promise<unknown> = async () => null) {
  const target = new EventTarget();
  const requests: number[] = [];
  let asked = 0;
  const waits = keyMarkerWaits({
    request: () => {
      requests.push(++asked);
      return request();
    },
    target,
    setTimeout: (run, ms) => setTimeout(run, ms),
    clearTimeout: (id) => clearTimeout(id as ReturnType<typeof setTimeout>),
  });
  /** A key as the view hands it to the page; answers whether its default action still runs. */
  const key = (key: string, type = 'keydown', held = {}) =>
    target.dispatchEvent(Object.assign(new Event(type, { cancelable: true }), { key, ctrlKey: false, altKey: false, shiftKey: false, ...held }));
  const marker = (type = 'keydown') => key(KEY_MARKER, type, { ctrlKey: true, altKey: true, shiftKey: true });
  /** Starts a wait and tells when it has ended. */
  const wait = () => {
    const state = { ended: false };
    void waits()!.then(() => (state.ended = true));
    return state;
  };
  return { target, requests, key, marker, wait };
}

const settle = () => vi.advanceTimersByTimeAsync(0);

describe('waiting for the keys typed before a click', () => {
  it('asks the shell for a marker and ends when the marker comes, not with the keys before it', async () => {
    const p = page();
    const w = p.wait();
    expect(p.requests).toEqual([1]);
    p.key('r');
    p.key('d', 'keyup');
    // The same key pressed by hand is the user's.
    expect(p.key(KEY_MARKER, 'keydown', { ctrlKey: true, shiftKey: true })).toBe(true);
    await settle();
    expect(w.ended).toBe(false);
    p.marker();
    await settle();
    expect(w.ended).toBe(true);
  });

  it('keeps the marker from the page: its key events are cancelled and reach no later listener', () => {
    const p = page();
    p.wait();
    const later = vi.fn();
    p.target.addEventListener('keydown', later);
    p.target.addEventListener('keyup', later);
    expect([p.marker(), p.marker('keyup')]).toEqual([false, false]);
    expect(later).not.toHaveBeenCalled();
    expect(p.key('a')).toBe(true);
    expect(later).toHaveBeenCalledTimes(1);
  });

  it('ends two waits one marker each, in the order asked', async () => {
    const p = page();
    const first = p.wait();
    const second = p.wait();
    p.marker();
    await settle();
    expect([first.ended, second.ended]).toEqual([true, false]);
    p.marker();
    await settle();
    expect(second.ended).toBe(true);
  });

  it.each([
    ['the shell refuses the marker', () => Promise.reject(new Error('window_key_marker not allowed')), 0],
    ['the marker never comes', async () => null, KEY_MARKER_WAIT_MS],
  ])('ends anyway when %s, so that no message is held back', async (_name, request, after) => {
    const p = page(request);
    const lost = p.wait();
    await vi.advanceTimersByTimeAsync(Math.max(after - 1, 0));
    expect(lost.ended).toBe(after === 0);
    await vi.advanceTimersByTimeAsync(1);
    expect(lost.ended).toBe(true);
  });

  // Each step: 'wait' starts the next wait, 'marker' hands over one marker, a number lets that
  // many ms pass; `ended` is which waits (1-based) have ended after the last step.
  it.each([
    {
      name: "a timed-out wait's late marker does not end the next wait",
      refused: [] as number[],
      steps: ['wait', KEY_MARKER_WAIT_MS, 'wait', 'marker'],
      ended: [1],
    },
    {
      name: "the next wait ends on its own marker, after the timed-out wait's",
      refused: [] as number[],
      steps: ['wait', KEY_MARKER_WAIT_MS, 'wait', 'marker', 'marker'],
      ended: [1, 2],
    },
    {
      name: 'a refused request owes no marker, so the next wait ends on the first one',
      refused: [1],
      steps: ['wait', 'wait', 'marker'],
      ended: [1, 2],
    },
    {
      name: 'a marker with no wait owed ends no later wait',
      refused: [] as number[],
      steps: ['marker', 'wait'],
      ended: [],
    },
  ])('matches each marker to the wait that asked for it: $name', async ({ refused, steps, ended }) => {
    let asked = 0;
    const p = page(() => (refused.includes(++asked) ? Promise.reject(new Error('refused')) : Promise.resolve(null)));
    const waits: Array<{ ended: boolean }> = [];
    for (const step of steps) {
      if (step === 'wait') waits.push(p.wait());
      else if (step === 'marker') p.marker();
      else await vi.advanceTimersByTimeAsync(step as number);
      await settle();
    }
    expect(waits.flatMap((w, i) => (w.ended ? [i + 1] : []))).toEqual(ended);
  });
});
