// A publish renders again only the sections whose parts of the snapshot changed. Each
// section is the real one, watched by a spy that counts its renders.
import { cleanup, fireEvent, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { quietRoom } from '../room/test-room';
import type { Snapshot } from '../relay/snapshot';
import { fakeShell, live, renderPanel, snap } from './fake-shell';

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
const { PeerCard } = await import('./PeerCard');
const { PairingSection } = await import('./PairingSection');
const { ReceiptsList } = await import('./ReceiptsList');

const watched = { StatusEditor, SettingsSection, RoomPanel, LettersBlock, Character, MailScene, PeerCard, PairingSection, ReceiptsList };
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

interface Case {
  name: string;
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
];

describe('a publish renders only what it changed', () => {
  it.each(cases)('$name', async ({ first, next, again }) => {
    const shell = fakeShell({ published: structuredClone(first) });
    await renderPanel(shell);
    fireEvent.click(screen.getByRole('button', { name: '设置' }));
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
