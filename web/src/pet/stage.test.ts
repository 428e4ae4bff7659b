import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { pageClock, pageTimers } from '../characters/timers';
import type { Snapshot } from '../relay/snapshot';
import { GESTURE_MS, POKE_MS, PetStage } from './stage';
import { action, live, profile } from './snapshots.fixture';

const T0 = Date.UTC(2025, 5, 10, 4, 0, 0);
beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(T0);
});
afterEach(() => vi.useRealTimers());

function stage() {
  const shown: string[] = [];
  let changes = 0;
  const s = new PetStage({
    timers: pageTimers,
    clock: pageClock,
    reportShown: (id) => shown.push(id),
    onChange: () => changes++,
  });
  const look = () => {
    const v = s.view();
    return { pose: v.pose, caption: v.caption, current: v.current?.id ?? null };
  };
  return { s, shown, look, changes: () => changes };
}

describe('received gestures, one at a time', () => {
  it('plays two gestures of one snapshot in list order, 5,200 ms each, reporting each as it starts', () => {
    const { s, shown, look } = stage();
    const hug = action('hug');
    const water = action('water');
    s.update(live({ actions: [hug, water] }));
    expect(look()).toEqual({ pose: 'hug', caption: '收到一个抱抱', current: hug.id });
    expect(shown).toEqual([hug.id]);
    vi.advanceTimersByTime(GESTURE_MS - 1);
    expect(look().current).toBe(hug.id);
    vi.advanceTimersByTime(1);
    expect(look()).toEqual({ pose: 'water', caption: '记得喝点水', current: water.id });
    expect(shown).toEqual([hug.id, water.id]);
    vi.advanceTimersByTime(GESTURE_MS);
    expect(look()).toEqual({ pose: 'idle', caption: '', current: null });
    expect(shown).toEqual([hug.id, water.id]);
  });

  it('reports a gesture once, however often the same actions arrive again', () => {
    const { s, shown } = stage();
    const pat = action('pat');
    for (let i = 0; i < 5; i++) {
      s.update(live({ actions: [pat] }));
      vi.advanceTimersByTime(2000);
    }
    s.update(live({ actions: [pat], peerProfile: profile({ mood: 'happy' }) }));
    vi.advanceTimersByTime(GESTURE_MS * 3);
    s.update(live({ actions: [pat] }));
    s.update(live({ actions: [pat], dnd: true }));
    s.update(live({ actions: [pat] }));
    expect(shown).toEqual([pat.id]);
  });

  it('a new gesture arriving during one waits for its end', () => {
    const { s, shown, look } = stage();
    const hug = action('hug');
    const poke = action('poke');
    s.update(live({ actions: [hug] }));
    vi.advanceTimersByTime(1000);
    s.update(live({ actions: [hug, poke] }));
    expect(look().current).toBe(hug.id);
    vi.advanceTimersByTime(GESTURE_MS - 1000);
    expect(look()).toEqual({ pose: 'poke', caption: '有人轻轻戳了你', current: poke.id });
    expect(shown).toEqual([hug.id, poke.id]);
  });

  it('do-not-disturb stops the gesture at once; afterwards the cut one is not replayed but others play', () => {
    const { s, shown, look } = stage();
    const hug = action('hug');
    const meal = action('meal');
    s.update(live({ actions: [hug, meal] }));
    vi.advanceTimersByTime(1000);
    s.update(live({ actions: [hug, meal], dnd: true }));
    expect(look()).toEqual({ pose: 'idle', caption: '', current: null });
    vi.advanceTimersByTime(GESTURE_MS);
    expect(look().current).toBeNull();
    s.update(live({ actions: [hug, meal] }));
    expect(look()).toEqual({ pose: 'meal', caption: '再忙也要好好吃饭', current: meal.id });
    expect(shown).toEqual([hug.id, meal.id]);
  });

  it.each([
    ['disconnected', { connected: false }],
    ['not receiving', { receive: false }],
    ['own activity meeting', { profile: profile({ activity: 'meeting' }) }],
    ['own activity rest', { profile: profile({ activity: 'rest' }) }],
  ] as const)('%s: nothing plays, and a playing gesture stops', (_name, fields) => {
    const { s, shown, look } = stage();
    const first = action('night');
    const second = action('rest');
    s.update(live({ actions: [first] }));
    s.update(live({ actions: [first, second], ...(fields as Partial<Snapshot>) }));
    expect(look()).toEqual({ pose: 'idle', caption: '', current: null });
    vi.advanceTimersByTime(GESTURE_MS * 2);
    expect(shown).toEqual([first.id]);
  });

  it('a gesture that expired before its turn is skipped and never reported', () => {
    const { s, shown, look } = stage();
    const hug = action('hug');
    const short = action('miss', { expires: T0 + 3000 });
    const pat = action('pat');
    s.update(live({ actions: [hug, short, pat] }));
    vi.advanceTimersByTime(GESTURE_MS);
    expect(look().current).toBe(pat.id);
    expect(shown).toEqual([hug.id, pat.id]);
  });

  it('letters never play; they are left for the envelope', () => {
    const { s, shown, look } = stage();
    s.update(live({ actions: [action('note'), action('drawing'), action('card'), action('note_reply')] }));
    expect(look().current).toBeNull();
    expect(shown).toEqual([]);
  });

  it('a kind without a caption plays with an empty caption', () => {
    const { s, look } = stage();
    const odd = action('wave');
    s.update(live({ actions: [odd] }));
    expect(look()).toEqual({ pose: 'wave', caption: '', current: odd.id });
  });

  it('an id that left the actions is forgotten, so it plays again if it comes back', () => {
    const { s, shown } = stage();
    const hug = action('hug');
    s.update(live({ actions: [hug] }));
    vi.advanceTimersByTime(GESTURE_MS);
    s.update(live({ actions: [] }));
    s.update(live({ actions: [hug] }));
    expect(shown).toEqual([hug.id, hug.id]);
  });
});

describe('pair change', () => {
  it('empties the shown set and resets pose and caption, while the current gesture keeps its slot', () => {
    const { s, shown, look } = stage();
    const hug = action('hug');
    const pat = action('pat');
    s.update(live({ actions: [hug] }));
    vi.advanceTimersByTime(1000);
    s.update(live({ actions: [hug, pat], paired: { id: 'pair-2', peerId: 'peer' } }));
    expect(look()).toEqual({ pose: 'idle', caption: '', current: hug.id });
    vi.advanceTimersByTime(GESTURE_MS - 1000);
    // The shown set was emptied, so the first gesture of the list plays again for the new pair.
    expect(look().current).toBe(hug.id);
    expect(shown).toEqual([hug.id, hug.id]);
    vi.advanceTimersByTime(GESTURE_MS);
    expect(look().current).toBe(pat.id);
  });

  it('unpairing resets too', () => {
    const { s, look } = stage();
    s.update(live({ actions: [action('hug')] }));
    vi.advanceTimersByTime(GESTURE_MS);
    s.poke();
    s.update(live({ paired: undefined, actions: [] }));
    expect(look()).toEqual({ pose: 'idle', caption: '', current: null });
  });
});

describe('click poke', () => {
  it('shows poke for 650 ms, then idle', () => {
    const { s, look } = stage();
    s.update(live());
    s.poke();
    expect(look().pose).toBe('poke');
    vi.advanceTimersByTime(POKE_MS - 1);
    expect(look().pose).toBe('poke');
    vi.advanceTimersByTime(1);
    expect(look().pose).toBe('idle');
  });

  it('sets idle even when a gesture began in between; the gesture keeps its caption until its end', () => {
    const { s, look } = stage();
    s.update(live());
    s.poke();
    vi.advanceTimersByTime(300);
    const hug = action('hug');
    s.update(live({ actions: [hug] }));
    expect(look()).toEqual({ pose: 'hug', caption: '收到一个抱抱', current: hug.id });
    vi.advanceTimersByTime(POKE_MS - 300);
    expect(look()).toEqual({ pose: 'idle', caption: '收到一个抱抱', current: hug.id });
    vi.advanceTimersByTime(GESTURE_MS);
    expect(look()).toEqual({ pose: 'idle', caption: '', current: null });
  });

  it('a second click restarts the 650 ms', () => {
    const { s, look } = stage();
    s.poke();
    vi.advanceTimersByTime(500);
    s.poke();
    vi.advanceTimersByTime(500);
    expect(look().pose).toBe('poke');
    vi.advanceTimersByTime(150);
    expect(look().pose).toBe('idle');
  });
});

describe('disposal', () => {
  it('cancels every pending timer and ignores later snapshots', () => {
    const { s, shown, changes } = stage();
    s.update(live({ actions: [action('hug'), action('pat')] }));
    s.poke();
    const before = changes();
    s.dispose();
    vi.advanceTimersByTime(GESTURE_MS * 3);
    s.update(live({ actions: [action('water')] }));
    expect(changes()).toBe(before);
    expect(shown).toHaveLength(1);
    expect(vi.getTimerCount()).toBe(0);
  });
});
