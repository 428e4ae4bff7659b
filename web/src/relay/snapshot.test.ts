import { describe, expect, it } from 'vitest';
import { placeSchema, profileSchema } from './records';
import { gameSchema, roomSchema } from './room-records';
import { DEMO_GAME_LIFETIME_MS, PLACEHOLDER_SERVER, demoSnapshot, initialSnapshot } from './snapshot';
import { weatherWhisper } from '../weather/weather';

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

  it('reads its weather when the page started, fresh enough for a whisper', () => {
    for (const place of [demo.place, demo.peerPlace]) expect(place?.weatherData).toMatchObject({ at: startedAt, fetched: startedAt });
    expect(weatherWhisper(demo.peerPlace, startedAt)).toBe('上海下雨了，记得提醒TA带伞。');
  });

  it('starts its game when the page started, to run for a day', () => {
    expect(demo.game).toMatchObject({ at: startedAt, expires: startedAt + DEMO_GAME_LIFETIME_MS });
  });

  it('plays its game at the first round not revealed, counting the matches of those revealed', () => {
    const rounds = demo.game?.rounds ?? [];
    expect(demo.game?.round).toBe(rounds.findIndex((r) => r.revealed === undefined));
    expect(demo.game?.matches).toBe(rounds.filter((r) => r.revealed?.match).length);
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
