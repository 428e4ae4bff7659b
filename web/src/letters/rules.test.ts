import { afterEach, describe, expect, it, vi } from 'vitest';
import { actionSendOpSchema } from '../relay/operations';
import { drawingDraftKey, noteDraftKey } from './keys';
import { inboxOrder, letterDates, replyOffer, unreadCount } from './inbox';
import { NOTE_MAX, codePoints, noteMessage, noteSendable, settlement } from './note';
import { readStored, removeStored, writeStored } from './storage';

const ID = '3f2a8c1e-5b7d-4e9a-8c6f-1a2b3c4d5e6f';
const TARGET = '9b1c2d3e-4f5a-4b6c-8d7e-0f1a2b3c4d5e';

describe('note length and content', () => {
  it.each([
    ['', false, 0],
    ['   \n\t ', false, 6],
    ['  hi  ', true, 6],
    ['a'.repeat(NOTE_MAX), true, 120],
    ['a'.repeat(NOTE_MAX + 1), false, 121],
    ['😀'.repeat(NOTE_MAX), true, 120],
    ['😀'.repeat(NOTE_MAX) + 'a', false, 121],
    ['想你'.repeat(60), true, 120],
  ])('%j: sendable %s with %i code points', (draft, ok, points) => {
    expect(codePoints(draft)).toBe(points);
    expect(noteSendable(draft)).toBe(ok);
  });
});

describe('note message', () => {
  it('is a plain note without a reply target, text as typed', () => {
    const m = noteMessage(ID, '  早点睡 \n', null);
    expect(m).toEqual({ op: 'action.send', id: ID, kind: 'note', text: '  早点睡 \n' });
    expect(Object.keys(m)).not.toContain('replyTo');
    expect(actionSendOpSchema.safeParse(m).success).toBe(true);
  });

  it('answers with note_reply and replyTo', () => {
    const m = noteMessage(ID, '收到啦', { id: TARGET });
    expect(m).toEqual({ op: 'action.send', id: ID, kind: 'note_reply', text: '收到啦', replyTo: TARGET });
    expect(actionSendOpSchema.safeParse(m).success).toBe(true);
  });
});

describe('settling a letter in flight', () => {
  it.each([
    [undefined, 'waiting'],
    ['sending', 'waiting'],
    ['stored', 'delivered'],
    ['accepted', 'delivered'],
    ['received', 'delivered'],
    ['shown', 'delivered'],
    ['failed', 'failed'],
  ] as const)('receipt %s: %s', (phase, outcome) => {
    expect(settlement(phase)).toBe(outcome);
  });
});

describe('reply offers', () => {
  it.each([
    ['hug', false, [], '回抱一下 hug_back'],
    ['poke', false, [], '戳回去 poke_back'],
    ['hug', false, [ID], null],
    ['note', false, [], null],
    ['note', true, [], '回复纸条 letter'],
    ['card', true, [], '回复纸条 letter'],
    ['card', true, [ID], null],
    ['note_reply', true, [], null],
    ['card_reply', true, [], null],
    ['drawing', true, [], null],
    ['hug_back', false, [], null],
    ['poke_back', false, [], null],
    ['pat', false, [], null],
  ] as const)('%s read %s replied %j: %s', (kind, read, replied, expected) => {
    const offer = replyOffer({ id: ID, kind }, read, replied);
    expect(offer && `${offer.label} ${offer.letter ? 'letter' : offer.answer}`).toBe(expected);
  });
});

describe('inbox counts and order', () => {
  const action = (id: string, kind: string) => ({ id, kind, pairId: 'p', at: 0, expires: 1 }) as never;
  const actions = [action('a', 'note'), action('b', 'hug'), action('c', 'drawing'), action('d', 'card_reply')];

  it('counts unread letters only, every letter when reads is absent', () => {
    expect(unreadCount(actions, undefined)).toBe(3);
    expect(unreadCount(actions, ['a', 'b'])).toBe(2);
    expect(unreadCount(actions, ['a', 'c', 'd'])).toBe(0);
  });

  it('shows the last action first', () => {
    expect(inboxOrder(actions).map((a) => a.id)).toEqual(['d', 'c', 'b', 'a']);
    expect(actions.map((a: { id: string }) => a.id)).toEqual(['a', 'b', 'c', 'd']);
  });

  it.each([
    [0, []],
    [2, ['d', 'c']],
    [4, ['d', 'c', 'b', 'a']],
    [9, ['d', 'c', 'b', 'a']],
  ])('takes only the newest %i', (count, ids) => {
    expect(inboxOrder(actions, count).map((a) => a.id)).toEqual(ids);
  });

  it('writes the arrival date and the expiry in the zh-CN way', () => {
    const at = new Date(2024, 2, 14, 8, 30).getTime();
    const expires = new Date(2024, 2, 21, 9, 5).getTime();
    expect(letterDates(at, expires)).toBe('2024/3/14 · 3/21 09:05 到期');
  });
});

describe('draft keys', () => {
  it('name the server, the pair and the profile', () => {
    const scope = { server: 'https://r.example', pairId: 'pair-1', profileName: 'qa-a' };
    expect(noteDraftKey(scope)).toBe('note:https://r.example:pair-1:qa-a');
    expect(drawingDraftKey(scope)).toBe('drawing:https://r.example:pair-1:qa-a');
  });
});

describe('guarded storage', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    localStorage.clear();
  });

  it('reads, writes and removes when storage works', () => {
    expect(readStored('k')).toBeNull();
    expect(writeStored('k', 'v')).toBe(true);
    expect(readStored('k')).toBe('v');
    expect(removeStored('k')).toBe(true);
    expect(readStored('k')).toBeNull();
  });

  it('counts a failing read as no value and reports failing writes', () => {
    const broken = {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => {
        throw new DOMException('full', 'QuotaExceededError');
      },
      removeItem: () => {
        throw new Error('denied');
      },
    };
    vi.stubGlobal('localStorage', broken);
    expect(readStored('k')).toBeNull();
    expect(writeStored('k', 'v')).toBe(false);
    expect(removeStored('k')).toBe(false);
  });

  it('survives storage that cannot even be reached', () => {
    const original = Object.getOwnPropertyDescriptor(globalThis, 'localStorage')!;
    Object.defineProperty(globalThis, 'localStorage', {
      configurable: true,
      get() {
        throw new DOMException('blocked', 'SecurityError');
      },
    });
    try {
      expect(readStored('k')).toBeNull();
      expect(writeStored('k', 'v')).toBe(false);
      expect(removeStored('k')).toBe(false);
    } finally {
      Object.defineProperty(globalThis, 'localStorage', original);
    }
  });
});
