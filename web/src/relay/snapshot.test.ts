import { describe, expect, it } from 'vitest';
import { placeSchema, profileSchema } from './records';
import { gameSchema, roomSchema } from './room-records';
import { PLACEHOLDER_SERVER, demoSnapshot, initialSnapshot } from './snapshot';
import { weatherWhisper } from './weather';

describe('initial snapshot', () => {
  it.each([
    [undefined, PLACEHOLDER_SERVER],
    [null, PLACEHOLDER_SERVER],
    ['https://relay.example', 'https://relay.example'],
  ])('for %s holds only the initial fields with server %s', (server, expected) => {
    expect(initialSnapshot(server)).toStrictEqual({
      connected: false,
      dnd: false,
      receive: true,
      actions: [],
      receipts: {},
      receiptOrder: [],
      server: expected,
    });
  });

  it('the placeholder is the loopback address', () => {
    expect(PLACEHOLDER_SERVER).toBe('http://127.0.0.1:4318');
  });

  it('hands out fresh lists each time', () => {
    const a = initialSnapshot();
    a.actions.push({} as never);
    a.receiptOrder.push('x');
    expect(initialSnapshot().actions).toEqual([]);
    expect(initialSnapshot().receiptOrder).toEqual([]);
  });
});

describe('demo snapshot', () => {
  const startedAt = 1_700_000_000_000;
  const demo = demoSnapshot({ avatar: 'cloud', startedAt });

  it('is paired, disconnected and on the placeholder address', () => {
    expect(demo).toMatchObject({
      server: PLACEHOLDER_SERVER,
      connected: false,
      paired: { id: 'preview', peerId: 'preview' },
    });
    expect(demo.connecting).toBeUndefined();
  });

  it('holds records that satisfy their own definitions', () => {
    expect(profileSchema.safeParse(demo.profile).success).toBe(true);
    expect(profileSchema.safeParse(demo.peerProfile).success).toBe(true);
    expect(placeSchema.safeParse(demo.place).success).toBe(true);
    expect(placeSchema.safeParse(demo.peerPlace).success).toBe(true);
    expect(gameSchema.safeParse(demo.game).success).toBe(true);
    expect(roomSchema.safeParse(demo.room).success).toBe(true);
  });

  it('has an empty room with both consents off and a quota of 0 of 20', () => {
    expect(demo.room).toStrictEqual({
      self: 'preview',
      mine: { chatAI: false, tasks: false },
      peer: { chatAI: false, tasks: false },
      aiReady: false,
      quota: { used: 0, limit: 20 },
      busy: false,
      chat: [],
      memories: [],
      tasks: [],
    });
  });

  it('shares weather read when the page started', () => {
    expect(demo.place).toMatchObject({ cityId: 'hangzhou', weather: true, distance: true, weatherStatus: 'ready' });
    expect(demo.place?.weatherData).toStrictEqual({ temperature: 23, code: 2, at: startedAt, fetched: startedAt });
    expect(demo.peerPlace).toMatchObject({ cityId: 'shanghai', distance: true, weatherStatus: 'ready' });
    expect(demo.peerPlace?.weatherData).toStrictEqual({ temperature: 21, code: 61, at: startedAt, fetched: startedAt });
    expect(weatherWhisper(demo.peerPlace, startedAt)).toBe('上海下雨了，记得提醒TA带伞。');
  });

  it('has a game in its second round with one match', () => {
    expect(demo.game).toStrictEqual({
      id: 'preview-game',
      phase: 'playing',
      isCreator: true,
      at: startedAt,
      expires: startedAt + 86_400_000,
      round: 1,
      matches: 1,
      rounds: [
        { question: 'weekend', ownChoice: 0, peerAnswered: true, revealed: { mine: 0, peer: 0, match: true } },
        { question: 'comfort', peerAnswered: true },
        { question: 'trip', peerAnswered: false },
      ],
    });
  });

  it.each(['cloud', 'cool-cat'] as const)('shows the partner as %s, missing me, while focused', (avatar) => {
    const d = demoSnapshot({ avatar, startedAt });
    expect(d.peerProfile).toStrictEqual({
      avatar,
      nickname: '小云朵',
      color: 'peach',
      mood: 'miss',
      activity: 'focus',
      expires: 0,
      updated: 0,
    });
    expect(d.profile?.avatar).toBe('cloud');
  });
});
