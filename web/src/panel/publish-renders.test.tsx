// A publish renders again only the sections whose parts of the snapshot changed. Each
// section is the real one, watched by a spy that counts its renders.
import { cleanup, fireEvent, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { game as gameAt } from '../game/game.fixture';
import { quietRoom } from '../room/room.fixture';
import type { Snapshot } from '../relay/snapshot';
import { pet } from '../shared-pet/pet.fixture';
import { fakeShell, live, renderPanel, snap } from './shell.fixture';

vi.mock('../status', async (original) => {
  const m = await original<typeof import('../status')>();
  return { ...m, StatusEditor: vi.fn(m.StatusEditor) };
});
vi.mock('../settings', async (original) => {
  const m = await original<typeof import('../settings')>();
  return { ...m, SettingsSection: vi.fn(m.SettingsSection) };
});
vi.mock('../room/RoomPanel', async (original) => {
  const m = await original<typeof import('../room/RoomPanel')>();
  return { ...m, RoomPanel: vi.fn(m.RoomPanel) };
});
vi.mock('../letters/LettersBlock', async (original) => {
  const m = await original<typeof import('../letters/LettersBlock')>();
  return { ...m, LettersBlock: vi.fn(m.LettersBlock) };
});
vi.mock('../characters', async (original) => {
  const m = await original<typeof import('../characters')>();
  return { ...m, Character: vi.fn(m.Character), MailScene: vi.fn(m.MailScene) };
});
vi.mock('../shared-pet', async (original) => {
  const m = await original<typeof import('../shared-pet')>();
  return { ...m, SharedPetSection: vi.fn(m.SharedPetSection) };
});
vi.mock('../weather', async (original) => {
  const m = await original<typeof import('../weather')>();
  return { ...m, WeatherBox: vi.fn(m.WeatherBox) };
});
vi.mock('../game', async (original) => {
  const m = await original<typeof import('../game')>();
  return { ...m, CardGame: vi.fn(m.CardGame) };
});
vi.mock('../days', async (original) => {
  const m = await original<typeof import('../days')>();
  return { ...m, DaysSection: vi.fn(m.DaysSection) };
});
vi.mock('./PeerCard', async (original) => {
  const m = await original<typeof import('./PeerCard')>();
  return { ...m, PeerCard: vi.fn(m.PeerCard) };
});
vi.mock('./PairingSection', async (original) => {
  const m = await original<typeof import('./PairingSection')>();
  return { ...m, PairingSection: vi.fn(m.PairingSection) };
});
vi.mock('./ReceiptsList', async (original) => {
  const m = await original<typeof import('./ReceiptsList')>();
  return { ...m, ReceiptsList: vi.fn(m.ReceiptsList) };
});

const { StatusEditor } = await import('../status');
const { SettingsSection } = await import('../settings');
const { RoomPanel } = await import('../room/RoomPanel');
const { LettersBlock } = await import('../letters/LettersBlock');
const { Character, MailScene } = await import('../characters');
const { SharedPetSection } = await import('../shared-pet');
const { WeatherBox } = await import('../weather');
const { CardGame } = await import('../game');
const { DaysSection } = await import('../days');
const { PeerCard } = await import('./PeerCard');
const { PairingSection } = await import('./PairingSection');
const { ReceiptsList } = await import('./ReceiptsList');

const watched = {
  StatusEditor,
  SettingsSection,
  RoomPanel,
  LettersBlock,
  SharedPetSection,
  WeatherBox,
  CardGame,
  DaysSection,
  Character,
  MailScene,
  PeerCard,
  PairingSection,
  ReceiptsList,
};
type Watched = keyof typeof watched;
const renders = () =>
  Object.fromEntries(Object.entries(watched).map(([name, spy]) => [name, vi.mocked(spy).mock.calls.length])) as Record<Watched, number>;

afterEach(() => {
  cleanup();
  vi.clearAllMocks();
});

const profile: NonNullable<Snapshot['profile']> = { avatar: 'cloud', nickname: '小云', color: 'sage', mood: 'normal', activity: 'free', updated: 1, expires: 0 };
const unpaired = snap({ connected: true, code: '11112222', profile, peerProfile: { ...profile, nickname: 'TA' } });
const pairedWithRoom = live({ room: quietRoom(), profile, peerProfile: { ...profile, nickname: 'TA' } });

// Everything the room panel's hosted parts show: a pet, both places, a game under way and a day.
const now = Date.now();
const reading = (temperature: number) => ({ temperature, code: 2, at: now, fetched: now });
const place = { cityId: 'hangzhou', weather: true, distance: false, weatherStatus: 'ready', weatherData: reading(23) } as const;
const game = gameAt({ at: now, expires: now + 86_400_000 });
const day = { id: 'd1', title: '第一次见面', date: '2025-06-01', kind: 'anniversary', annual: false, remind: 3, accepted: true, creator: 'me' } as const;
const furnished = live({
  room: quietRoom({ pet: pet() }),
  profile,
  peerProfile: { ...profile, nickname: 'TA' },
  place,
  peerPlace: { ...place, cityId: 'shanghai' },
  game,
  days: [day],
});
const withRoom = (extra: Partial<NonNullable<Snapshot['room']>>): Snapshot => ({ ...furnished, room: { ...furnished.room!, ...extra } });
const chatted = withRoom({ chat: [{ id: 'c1', sender: 'peer-1', text: '在吗', at: now, citations: [] }] });

interface Case {
  name: string;
  /** The room panel's tab shown, the chat tab when none. */
  tab?: '宠物' | '我们';
  first: Snapshot;
  next: Snapshot;
  /** Sections rendered again by the publish; every other watched one is not. */
  again: Watched[];
}

const cases: Case[] = [
  { name: 'a new pairing code renders the pairing section alone', first: unpaired, next: { ...unpaired, code: '33334444' }, again: ['PairingSection'] },
  {
    name: 'a new profile of mine renders my editor and its character, not the partner card',
    first: unpaired,
    next: { ...unpaired, profile: { ...profile, mood: 'happy', updated: 2 } },
    again: ['StatusEditor', 'Character', 'SettingsSection', 'MailScene'],
  },
  {
    name: 'a new partner profile renders the partner card and its character alone',
    first: unpaired,
    next: { ...unpaired, peerProfile: { ...profile, nickname: '阿猫' } },
    again: ['PeerCard', 'Character'],
  },
  {
    name: 'a new receipt renders the receipts list alone while not paired',
    first: unpaired,
    next: { ...unpaired, receipts: { a: 'sending' }, receiptOrder: ['a'] },
    again: ['ReceiptsList'],
  },
  { name: 'a new pairing code while paired renders nothing watched', first: pairedWithRoom, next: { ...pairedWithRoom, code: '33334444' }, again: [] },
  {
    name: 'a changed room renders the room panel and not the letters block in it',
    first: pairedWithRoom,
    next: { ...pairedWithRoom, room: quietRoom({ busy: true }) },
    again: ['RoomPanel'],
  },
  {
    name: 'a new letter renders the room panel and the letters block',
    first: pairedWithRoom,
    next: { ...pairedWithRoom, actions: [{ id: 'n1', pairId: 'pair-1', kind: 'note', at: 5, expires: Date.now() + 60_000 }] },
    again: ['RoomPanel', 'LettersBlock'],
  },
  { name: 'a new chat message renders the room panel and not the pet tab', tab: '宠物', first: furnished, next: chatted, again: ['RoomPanel'] },
  { name: 'a new chat message renders the room panel and not the days', tab: '我们', first: furnished, next: chatted, again: ['RoomPanel'] },
  {
    name: 'a changed shared pet renders the pet tab’s pet alone',
    tab: '宠物',
    first: furnished,
    next: withRoom({ pet: pet({ experience: 1 }) }),
    again: ['RoomPanel', 'SharedPetSection'],
  },
  {
    name: 'another self in the room renders the pet tab’s pet alone',
    tab: '宠物',
    first: furnished,
    next: withRoom({ self: 'peer-1' }),
    again: ['RoomPanel', 'SharedPetSection'],
  },
  { name: 'do-not-disturb renders the pet tab’s pet alone', tab: '宠物', first: furnished, next: { ...furnished, dnd: true }, again: ['RoomPanel', 'SharedPetSection'] },
  {
    name: 'a new reading of the partner’s weather renders the weather box alone',
    tab: '宠物',
    first: furnished,
    next: { ...furnished, peerPlace: { ...place, cityId: 'shanghai', weatherData: reading(18) } },
    again: ['RoomPanel', 'WeatherBox'],
  },
  {
    name: 'my place renders the weather box alone',
    tab: '宠物',
    first: furnished,
    next: { ...furnished, place: { ...place, weatherStatus: 'unavailable' } },
    again: ['RoomPanel', 'WeatherBox'],
  },
  {
    name: 'a changed game renders the card game alone',
    tab: '宠物',
    first: furnished,
    next: { ...furnished, game: { ...game, rounds: [{ ...game.rounds[0]!, peerAnswered: true }, ...game.rounds.slice(1)] } },
    again: ['RoomPanel', 'CardGame'],
  },
  {
    name: 'a new partner profile renders the pet and the game on the pet tab',
    tab: '宠物',
    first: furnished,
    next: { ...furnished, peerProfile: { ...profile, nickname: '阿猫' } },
    again: ['PeerCard', 'Character', 'RoomPanel', 'SharedPetSection', 'CardGame'],
  },
  {
    name: 'a new failure text renders the game and the editor that wait for it',
    tab: '宠物',
    first: furnished,
    next: { ...furnished, error: '出错了' },
    again: ['StatusEditor', 'Character', 'RoomPanel', 'CardGame'],
  },
  {
    name: 'a new failure text renders the days and the editor that wait for it',
    tab: '我们',
    first: furnished,
    next: { ...furnished, error: '出错了' },
    again: ['StatusEditor', 'Character', 'RoomPanel', 'DaysSection'],
  },
  {
    name: 'a changed day list renders the days alone',
    tab: '我们',
    first: furnished,
    next: { ...furnished, days: [{ ...day, title: '第一次旅行' }] },
    again: ['RoomPanel', 'DaysSection'],
  },
];

describe('a publish renders only what it changed', () => {
  it.each(cases)('$name', async ({ tab, first, next, again }) => {
    const shell = fakeShell({ published: structuredClone(first) });
    await renderPanel(shell);
    fireEvent.click(screen.getByRole('button', { name: '设置' }));
    if (tab) fireEvent.click(screen.getByRole('button', { name: tab }));
    const before = renders();
    expect(before.SettingsSection).toBeGreaterThan(0);
    // Parsed anew, as every publish arrives: no part is the same object as before.
    await shell.emit('snapshot', structuredClone(next));
    const after = renders();
    const renderedAgain = (Object.keys(watched) as Watched[]).filter((name) => after[name] > before[name]);
    expect(renderedAgain.sort()).toEqual([...again].sort());
  });

  it('shows the new pairing code', async () => {
    const shell = fakeShell({ published: structuredClone(unpaired) });
    const { container } = await renderPanel(shell);
    expect(container.querySelector('.pair-code strong')!.textContent).toBe('1111 2222');
    await shell.emit('snapshot', { ...structuredClone(unpaired), code: '33334444' });
    expect(container.querySelector('.pair-code strong')!.textContent).toBe('3333 4444');
  });
});
